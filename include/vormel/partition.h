// Partitions, which hold entities, and their marks, to which they can be rolled back one by one.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// The partition that takes the new entities of the calling thread.
MX_ERROR_t MX_SESSION_ask_curr_partition(MX_PARTITION_t* partition);
MX_ERROR_t MX_PARTITION_set_current(MX_PARTITION_t partition);

MX_ERROR_t MX_SESSION_ask_partitions(int* n_partitions, MX_PARTITION_t** partitions);

// False, and no error, for any other number.
MX_ERROR_t MX_PARTITION_is(MX_PARTITION_t tag, MX_LOGICAL_t* is_partition);

// A partition with nothing but its initial mark.
MX_ERROR_t MX_PARTITION_create_empty(MX_PARTITION_t* partition);

// Deletes the partition with its marks and all that it holds. The current partition and the
// session's first are refused.
MX_ERROR_t MX_PARTITION_delete(MX_PARTITION_t partition);

typedef int MX_PARTITION_type_t;
enum { MX_PARTITION_type_ordinary = 23510, MX_PARTITION_type_light = 23511 };
MX_ERROR_t MX_PARTITION_ask_type(MX_PARTITION_t partition, MX_PARTITION_type_t* type);
MX_ERROR_t MX_PARTITION_set_type(MX_PARTITION_t partition, MX_PARTITION_type_t type);

MX_ERROR_t MX_PARTITION_ask_bodies(MX_PARTITION_t partition, int* n_bodies, MX_BODY_t** bodies);

// Moves the body, with everything that it is linked to; all tags stay.
MX_ERROR_t MX_BODY_change_partition(MX_BODY_t body, MX_PARTITION_t partition);

// Marks the present state. The new mark becomes the current one.
MX_ERROR_t MX_PARTITION_make_pmark(MX_PARTITION_t partition, MX_PMARK_t* mark);

// Moves the current mark, which must not be the initial one, to the present state, and gives it.
MX_ERROR_t MX_PARTITION_advance_pmark(MX_PARTITION_t partition, MX_PMARK_t* mark);

// The current mark, and whether nothing has changed since.
MX_ERROR_t MX_PARTITION_ask_pmark(MX_PARTITION_t partition, MX_PMARK_t* mark,
                                  MX_LOGICAL_t* is_at_mark);

// The mark at which the partition is empty.
MX_ERROR_t MX_PARTITION_ask_initial_pmark(MX_PARTITION_t partition, MX_PMARK_t* mark);

// All the marks, oldest first, the initial one included.
MX_ERROR_t MX_PARTITION_ask_pmarks(MX_PARTITION_t partition, int* n_marks, MX_PMARK_t** marks);

// False, and no error, for any other number.
MX_ERROR_t MX_PMARK_is(MX_PMARK_t tag, MX_LOGICAL_t* is_mark);

MX_ERROR_t MX_PMARK_ask_partition(MX_PMARK_t mark, MX_PARTITION_t* partition);

// Null for an initial mark.
MX_ERROR_t MX_PMARK_ask_preceding(MX_PMARK_t mark, MX_PMARK_t* preceding);

// The marks that this one directly precedes.
MX_ERROR_t MX_PMARK_ask_following(MX_PMARK_t mark, int* n_marks, MX_PMARK_t** following);

// Puts the partition back as it was at the mark, which becomes the current one. Entities return
// under their old tags. Later marks last until they are deleted.
MX_ERROR_t MX_PMARK_goto(MX_PMARK_t mark);

// Deletes marks, leaving the model alone. Those that it cannot delete, initial marks and tags that
// are no marks, are handed back.
MX_ERROR_t MX_PMARK_delete(int n_marks, const MX_PMARK_t* marks, int* n_kept, MX_PMARK_t** kept);

typedef struct MX_PMARK_ask_entities_o_t {
  int o_t_version;
  MX_CLASS_t entity_class;
  MX_LOGICAL_t want_deleted;
  MX_LOGICAL_t want_changed;
  MX_LOGICAL_t want_created;
} MX_PMARK_ask_entities_o_t;

// The entities of one class that have been deleted, changed and created since the mark, in tag
// order. The outputs of a list that is not wanted may be null.
MX_ERROR_t MX_PMARK_ask_entities(MX_PMARK_t mark, const MX_PMARK_ask_entities_o_t* options,
                                 int* n_deleted, MX_ENTITY_t** deleted, int* n_changed,
                                 MX_ENTITY_t** changed, int* n_created, MX_ENTITY_t** created);

// Guards are marks that the partition keeps by level, from 1 up. Setting a level, at most one above
// the highest, drops the guards from that level on and marks the present state; level 0 only drops.
MX_ERROR_t MX_PARTITION_set_guard(MX_PARTITION_t partition, int level);

// Rolls back to the guard and drops those above it.
MX_ERROR_t MX_PARTITION_goto_guard(MX_PARTITION_t partition, int level);

MX_END_DECLS
