// The function of vormel/transmit.h.
#include <vormel/transmit.h>

#include "capi/call.h"
#include "topology/transmit/part.h"

using namespace standin;

namespace {

constexpr int kFormatVersion = 1;
constexpr std::size_t kBlockSize = 16384;

// An unknown token is refused, not taken as binary.
Encoding InEncoding(MX_TRANSMIT_format_t format) {
  if (format == MX_TRANSMIT_format_text) return Encoding::kText;
  Require(format == MX_TRANSMIT_format_binary, MX_ERROR_bad_token);
  return Encoding::kBinary;
}

// Fills a chain of blocks, the last one possibly short: 40000 bytes give 16384, 16384 and 7232. A
// next block is requested only while bytes remain, and the loop ends at a null one. Empty input
// still gives one block, of size 0.
void HandOutBlocks(std::string_view bytes, MX_MEMORY_block_t& first) {
  for (MX_MEMORY_block_t* block = &first; block; block = block->next) {
    const std::string_view share = bytes.substr(0, kBlockSize);
    bytes.remove_prefix(share.size());
    *block = {Allocate<MX_MEMORY_block_t>(bytes.empty() ? 0 : 1), share.size(),
              KernelCopy<char>(share)};
  }
}

}  // namespace

MX_ERROR_t MX_PART_transmit_b(int n_parts, const MX_PART_t* parts,
                              const MX_PART_transmit_o_t* options, MX_MEMORY_block_t* first) {
  return Call(__func__, [&] {
    // Clears the result before anything can be refused, so that a failed call leaves no stale
    // chain.
    Out(first) = {};
    Writer out(InEncoding(In(options).format));
    out.Record("vormel-standin", kFormatVersion, n_parts);
    for (Tag part : InTags(n_parts, parts, MX_CLASS_body)) WritePart(Body(part), out);
    HandOutBlocks(out.Finish(), *first);
  });
}
