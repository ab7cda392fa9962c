#include "prompt/typed_path.h"

#include "cheader/identifiers.h"

namespace {

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

TypedPath read_typed_path(std::FILE* in) {
  int c = std::getc(in);
  while (c != EOF && is_space(c)) c = std::getc(in);
  if (c == EOF) return {TypedPath::Kind::NoWord, {}};
  std::string word;
  while (c != EOF && !is_space(c)) {
    if (word.size() == kMaxTypedPath) return {TypedPath::Kind::TooLong, {}};
    word.push_back(static_cast<char>(c));
    c = std::getc(in);
  }
  return {TypedPath::Kind::Word, std::move(word)};
}

ConversionNames derive_names(const std::string& typedPath) {
  const std::string name(last_typed_component(typedPath));
  ConversionNames names;
  names.input = typedPath + ".wav";
  names.header = "wav_" + name + ".h";
  names.plotScript = "m" + name + ".m";
  // Bytes a C identifier cannot hold (dots, dashes, GBK bytes) become '_',
  // as xxd -i does, so every name gives an array that compiles.
  names.array = "wav_";
  for (char c : name) names.array.push_back(is_identifier_byte(c) ? c : '_');
  names.sizeDefine = "#define size_" + names.array;
  return names;
}
