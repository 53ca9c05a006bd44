// Writing parts out to memory.
#pragma once

#include <vormel/memory.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

typedef int MX_TRANSMIT_format_t;
enum { MX_TRANSMIT_format_text = 18220, MX_TRANSMIT_format_binary = 18221 };

typedef int MX_TRANSMIT_meshes_t;
enum { MX_TRANSMIT_meshes_embedded = 26130 };

typedef struct MX_PART_transmit_o_t {
  int o_t_version;  // 4
  MX_TRANSMIT_format_t format;
  MX_LOGICAL_t with_user_fields;
  int format_version;  // 0 for the newest
  MX_LOGICAL_t with_nominal_curves;
  MX_POINTER_t context;
  MX_TRANSMIT_meshes_t meshes;
} MX_PART_transmit_o_t;

// Fills `first` with the head of a chain of blocks, which MX_MEMORY_block_f releases.
MX_ERROR_t MX_PART_transmit_b(int n_parts, const MX_PART_t* parts,
                              const MX_PART_transmit_o_t* options, MX_MEMORY_block_t* first);

MX_END_DECLS
