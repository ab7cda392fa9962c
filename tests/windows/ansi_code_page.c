/* Prints the ANSI code page the program runs with (what the narrow "A" calls
 * read names in), then a line for each argument: 1 when that code page can
 * spell it, 0 when it cannot. Built with -municode: the arguments arrive in
 * UTF-16, whatever the code page. */
#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  const UINT codePage = GetACP();
  printf("%u\n", codePage);
  for (int k = 1; k < argc; ++k) {
    BOOL unspelled = FALSE;
    /* UTF-8 spells everything, and takes no flags. */
    if (codePage != CP_UTF8) {
      WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, argv[k], -1, NULL, 0, NULL, &unspelled);
    }
    printf("%d\n", unspelled ? 0 : 1);
  }
  return 0;
}
