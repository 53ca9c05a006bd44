/*
 * Appends words, numbers and strings to one buffer in either encoding. Record begins a record, Add
 * extends it, and Finish comes last because it moves the buffer out.
 */
#include "topology/transmit/writer.h"

#include <charconv>

namespace standin {

template <class Number>
void Writer::PutNumber(Number value) {
  if (encoding_ == Encoding::kBinary) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    return;
  }
  // The longest int takes 11 characters and the longest shortest-form double 24.
  char digits[32];
  bytes_ += ' ';
  bytes_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void Writer::Put(int value) { PutNumber(value); }
void Writer::Put(double value) { PutNumber(value); }

void Writer::Put(const std::string& bytes) {
  Put(static_cast<int>(bytes.size()));
  if (encoding_ == Encoding::kBinary) {
    bytes_ += bytes;
    return;
  }
  // Two hexadecimal digits for each byte, so that any content stays on its line.
  constexpr char kDigits[] = "0123456789abcdef";
  // "ab" becomes " 2 6162", and an empty string just " 0".
  if (!bytes.empty()) bytes_ += ' ';
  for (const unsigned char byte : bytes) bytes_ += {kDigits[byte / 16], kDigits[byte % 16]};
}

void Writer::Begin(std::string_view word) {
  if (encoding_ == Encoding::kBinary) return Put(std::string(word));
  // The line break waits for the next record, since Add may still extend this one.
  if (!bytes_.empty()) bytes_ += '\n';
  bytes_ += word;
}

std::string Writer::Finish() {
  if (encoding_ == Encoding::kText) bytes_ += '\n';
  return std::move(bytes_);
}

}  // namespace standin
