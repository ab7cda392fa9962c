/*
 * Helpers for the tests: temporary folders, whole-file reads and writes, builders of little-endian
 * RIFF/WAV bytes, CR LF and GBK conversion of expected text, console capture, and runners for the
 * programs under test. Each runner forks; the child enters the given folder with standard input
 * from a file, applies the limits and signal dispositions of RunOptions, then execs the program
 * directly or through /bin/sh behind a prefix. run_program passes output through files in a second
 * temporary folder, run_on_terminal reads a raw pseudo-terminal under a chosen locale, and
 * run_program_until reads a pipe and calls an action once trigger text appears. A child that fails
 * while setting up exits with 126 or 127.
 */
#include "tests/support/test_support.h"

#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

// WAVTOH_TEST_WRAPPER runs the programs under a checker, such as
// "valgrind --error-exitcode=99 -q"; its exit status then fails the test.
std::string test_wrapper() {
  // Unset gives an empty prefix, so programs run directly.
  const char* wrapper = std::getenv("WAVTOH_TEST_WRAPPER");
  return wrapper != nullptr ? wrapper : "";
}

// In a child process: files may grow to `bytes` at most.
void limit_file_size_here(std::uint64_t bytes) {
  // Soft and hard limits are both `bytes`; a failure ends the child with 126 before the program
  // starts.
  const rlimit limit{bytes, bytes};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
}

// In a child process, before the program starts: the limits and signal
// dispositions it inherits.
void apply_run_options(const RunOptions& options) {
  // Zero means no limit, for this field and for memoryLimit.
  if (options.fileSizeLimit != 0) {
    limit_file_size_here(options.fileSizeLimit);
    // Windows has no such signal: under Wine it would end Wine itself, not
    // the program, which sees only the failed write.
    if (runs_under_wine()) std::signal(SIGXFSZ, SIG_IGN);
  }
  if (options.memoryLimit != 0) {
    const rlimit limit{options.memoryLimit, options.memoryLimit};
    // RLIMIT_AS caps the address space, so large allocations fail in the program.
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
  }
  // Dispositions set to SIG_IGN stay ignored across exec.
  for (int signal : options.ignoredSignals) std::signal(signal, SIG_IGN);
  // Standard output becomes the write end of a pipe whose read end is closed, so every write finds
  // no reader and fails with EPIPE, or raises SIGPIPE unless that is ignored.
  if (options.closedOutput) {
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) _exit(127);
    close(ends[0]);
    close(ends[1]);
  }
}

// In a child process: works in `dir`, reading standard input from `stdinFile`.
void enter(const std::filesystem::path& dir, const std::filesystem::path& stdinFile) {
  // Either failure ends the child with 127 before the program starts.
  if (chdir(dir.c_str()) != 0 || std::freopen(stdinFile.c_str(), "rb", stdin) == nullptr) {
    _exit(127);
  }
}

// A word the shell takes as it is.
std::string shell_quoted(const std::string& word) {
  // Inside single quotes only the quote itself needs care: each becomes '\'' (close, escaped
  // quote, reopen), so it's turns into 'it'\''s'.
  std::string quoted(1, '\'');
  for (char c : word) {
    if (c == '\'') {
      quoted.append("'\\''");
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

// In a child process: becomes `program` with `arguments`, behind `prefix`
// when that holds a command (a user switch, the checker of
// WAVTOH_TEST_WRAPPER).
[[noreturn]] void exec_program(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::string& prefix) {
  // A prefix of spaces only, such as the " " of an empty user and an empty wrapper, counts as no
  // prefix.
  if (prefix.find_first_not_of(' ') != std::string::npos) {
    // exec: the signals a test sends reach the prefix's program itself.
    std::string command = "exec ";
    command.append(prefix).append(" ").append(shell_quoted(program));
    for (const std::string& argument : arguments) command.append(" ").append(shell_quoted(argument));
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
  } else {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // execv takes the program as a path and does not search PATH.
    execv(program.c_str(), argv.data());
  }
  // Reached only when exec failed.
  _exit(127);
}

// Waits for `pid` to end: its exit status, or -1 when it did not exit.
int exit_status_of(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Wine is detected only by the word "wine" in the wrapper command.
bool runs_under_wine() { return test_wrapper().find("wine") != std::string::npos; }

TempDir::TempDir() {
  // mkdtemp replaces the XXXXXX in place, so the buffer must be the string's own writable data.
  std::string pattern = (std::filesystem::temp_directory_path() / "wavtoh-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner permissions are added first so remove_all can enter and delete folders a test made
  // unreadable; errors are ignored so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Throws when the file cannot be opened.
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a failed open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Each LF gains a CR before it; a CR already there is kept, so "\r\n" would become "\r\r\n".
std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Converts through the iconv program on temporary files; any nonzero status throws.
std::string iconv_gbk(std::string_view utf8) {
  TempDir dir;
  write_file(dir / "in", utf8);
  const std::string command = "iconv -f UTF-8 -t GBK '" + (dir / "in").string() + "' > '" +
                              (dir / "out").string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("iconv failed");
  return read_file(dir / "out");
}

// The writer is closed in its own scope before fclose, so everything it buffered is in the file
// when it is read back.
std::string capture_console(Encoding encoding, const std::function<void(TextWriter&)>& body) {
  TempDir dir;
  std::FILE* capture = std::fopen((dir / "console").c_str(), "wb");
  if (capture == nullptr) throw std::runtime_error("cannot capture the console");
  {
    TextWriter console(capture, "console", encoding);
    body(console);
    console.close();
  }
  std::fclose(capture);
  return read_file(dir / "console");
}

int with_file_size_limit(std::uint64_t bytes, const std::function<int()>& body) {
  // Flushes every output stream so the child cannot write the parent's buffered output a second
  // time.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // As the programs do at their start: a write past the limit fails.
    std::signal(SIGXFSZ, SIG_IGN);
    limit_file_size_here(bytes);
    // _exit passes body's result as the status and skips the destructors and exit handlers copied
    // from the parent.
    _exit(body());
  }
  return exit_status_of(pid);
}

std::string le16(std::uint16_t v) {
  // Low byte first: le16(0x1234) is 34 12.
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(static_cast<std::uint16_t>(v >> 16)); }

// The size is written as given and the payload is neither checked against it nor padded, so a
// chunk can claim more or less than it holds.
std::string chunk_claiming(std::string_view id, std::uint32_t size, std::string_view payload) {
  std::string out(id);
  out += le32(size);
  out += payload;
  return out;
}

std::string chunk(std::string_view id, std::string_view payload) {
  // A pad byte follows an odd payload, not counted in the size.
  std::string out = chunk_claiming(id, static_cast<std::uint32_t>(payload.size()), payload);
  if (payload.size() % 2 == 1) out += '\0';
  return out;
}

std::string fmt_payload(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                        std::uint16_t bits, std::string_view extra) {
  // Bytes per frame, each sample rounded up to whole bytes: mono 8-bit gives 1, 16-bit gives 2;
  // the byte rate is rate × align.
  const std::uint16_t align = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
  std::string out = le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) +
                    le16(bits);
  out += extra;
  return out;
}

std::string riff(std::initializer_list<std::string> chunks, std::string_view form) {
  // The RIFF size counts the form type and the chunks but not the 8 bytes of "RIFF" and the size
  // itself.
  std::string body(form);
  for (const auto& c : chunks) body += c;
  return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string pcm8_mono(std::string_view samples, std::uint32_t rate) {
  // With an 8-bit mono format this always gives a 44-byte header before the samples.
  return riff({chunk("fmt ", fmt_payload(1, 1, rate, 8)), chunk("data", samples)});
}

RunResult run_program(const std::string& program, const std::filesystem::path& dir,
                      std::string_view input, const RunOptions& options) {
  // Input and output go through files, so neither side can block the other.
  TempDir io;
  write_file(io / "stdin", input);
  write_file(io / "stdout", "");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    enter(dir, io / "stdin");
    if (std::freopen((io / "stdout").c_str(), "wb", stdout) == nullptr ||
        std::freopen((io / "stderr").c_str(), "wb", stderr) == nullptr) {
      _exit(127);
    }
    apply_run_options(options);
    // The prefix is the user switch, then the wrapper, joined by a space.
    exec_program(program, options.arguments, options.asUser + " " + test_wrapper());
  }
  const int exitStatus = exit_status_of(pid);
  // Standard error is a text stream (CR LF on Windows); its lines are
  // compared as lines.
  std::string err = read_file(io / "stderr");
  // Only standard error loses its CRs; standard output is returned byte for byte.
  std::erase(err, '\r');
  return {exitStatus, read_file(io / "stdout"), err};
}

RunResult run_program(const std::string& program, const std::filesystem::path& dir,
                      std::string_view input, const std::string& asUser,
                      const std::string& argument, std::uint64_t fileSizeLimit) {
  RunOptions options;
  // An empty argument means the program gets none.
  if (!argument.empty()) options.arguments.push_back(argument);
  options.asUser = asUser;
  options.fileSizeLimit = fileSizeLimit;
  return run_program(program, dir, input, options);
}

RunResult run_on_terminal(const std::string& program, const std::filesystem::path& dir,
                          std::string_view input, const std::string& locale,
                          const char* variable) {
  TempDir io;
  write_file(io / "stdin", input);
  int terminal = -1;
  // The child gets the terminal as its standard streams; enter() later takes standard input from
  // the file, so the terminal carries only its output.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    termios raw{};
    tcgetattr(STDOUT_FILENO, &raw);
    // Raw mode turns off echo and output processing, so the bytes read are the program's own, LF
    // not turned into CR LF.
    cfmakeraw(&raw);
    tcsetattr(STDOUT_FILENO, TCSANOW, &raw);
    enter(dir, io / "stdin");
    // The other locale variables are cleared so only `variable` decides the program's locale.
    for (const char* other : {"LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(other);
    setenv(variable, locale.c_str(), 1);
    // No prefix: this runner does not use the wrapper or a user switch.
    exec_program(program, {}, "");
  }
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has closed the terminal
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(terminal);
  return {exit_status_of(pid), out, {}};
}

RunResult run_program_until(const std::string& program, const std::filesystem::path& dir,
                            std::string_view input, std::string_view trigger,
                            const std::function<void(int pid)>& action,
                            const RunOptions& options) {
  TempDir io;
  write_file(io / "stdin", input);
  int out[2];
  // Only standard output goes through the pipe; standard error stays the test's own.
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(out[0]);
    enter(dir, io / "stdin");
    if (dup2(out[1], STDOUT_FILENO) < 0) _exit(127);
    apply_run_options(options);
    exec_program(program, options.arguments, options.asUser + " " + test_wrapper());
  }
  // The parent closes its write end, so read returns 0 once every writer in the child has closed.
  close(out[1]);
  std::string text;
  bool acted = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // The whole text so far is searched, so a trigger split across reads is still found; the
    // action runs at most once.
    if (!acted && text.find(trigger) != std::string::npos) {
      acted = true;
      action(pid);
    }
  }
  close(out[0]);
  const int exitStatus = exit_status_of(pid);
  // Thrown after the child has been waited for, so no process is left unreaped.
  if (!acted) throw std::runtime_error("the trigger text never appeared");
  return {exitStatus, text, {}};
}

}  // namespace testing_support
