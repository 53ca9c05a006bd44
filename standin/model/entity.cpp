/*
 * Digests a record's content word by word and gathers the nonzero tags that it names.
 */
#include "model/entity.h"

#include <algorithm>
#include <cstring>

namespace standin {

void Entity::Delete() const { Refuse(MX_ERROR_unsuitable_entity, header.tag); }

Description& Description::Bytes(const void* data, std::size_t size) {
  constexpr std::uint64_t kOddMixer = 0x9e3779b97f4a7c15;
  for (std::size_t done = 0; done < size; done += sizeof hash_) {
    std::uint64_t word = 0;
    // The last word may be partial: 10 bytes give a word of 8 and one of 2 filled up with zeros.
    std::memcpy(&word, static_cast<const char*>(data) + done, std::min(sizeof word, size - done));
    // Without the 1, zero words would leave a zero hash at zero.
    hash_ = ((hash_ ^ word) + 1) * kOddMixer;
    hash_ ^= hash_ >> 29;
  }
  return *this;
}

void Description::Name(Tag tag) {
  Values(tag);
  if (tag) named_.push_back(tag);
}

void Description::Name(const std::vector<Tag>& tags) {
  Values(tags.size());
  for (Tag tag : tags) Name(tag);
}

}  // namespace standin
