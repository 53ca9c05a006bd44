// What only the stand-in kernel has: starting and stopping, the application's callbacks, building
// bodies, and aids for tests. The library never includes this.
#pragma once

#include <stdint.h>

#include <vormel/attrib.h>
#include <vormel/errors.h>
#include <vormel/session.h>
#include <vormel/standin_bodies.h>
#include <vormel/thread.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// Starts an empty session with one partition. Refused if one is running.
int MX_STANDIN_start(void);

// Ends the session, with everything in it but the kernel memory that callers hold.
int MX_STANDIN_stop(void);

// The application's handler sees the errors of every thread that has no callback of its own. Null
// removes it.
MX_ERROR_t MX_STANDIN_set_error_handler(MX_ERROR_handler_t handler);

// What MX_SESSION_ask_file_callbacks gives. Null removes them.
MX_ERROR_t MX_STANDIN_set_file_callbacks(const MX_SESSION_file_callbacks_t* callbacks);

// What MX_ATTDEF_ask_callbacks and MX_ATTDEF_ask_callback_flags give. They are never called.
MX_ERROR_t MX_STANDIN_set_attdef_callbacks(MX_ATTDEF_t attdef,
                                           const MX_ATTDEF_callbacks_t* callbacks,
                                           const MX_ATTDEF_callback_flags_t* flags);

// Switched off, MX_BODY_simplify_geom and MX_FACE_simplify_geom succeed and simplify nothing.
MX_ERROR_t MX_STANDIN_set_simplification(MX_LOGICAL_t whether);

// A failure to inject. It counts the calls of one function, or, if `function` is null, all calls
// but those that free memory. MX_STANDIN_ functions are never counted.
typedef struct MX_STANDIN_failure_t {
  const char* function;
  int n_to_pass;  // the calls that go through first
  int n_to_fail;  // the calls that then fail; negative for all of them
  MX_ERROR_t code;
  MX_SEVERITY_t severity;
} MX_STANDIN_failure_t;

// Adds a failure to those that are pending. A call that it hits does no work.
MX_ERROR_t MX_STANDIN_inject_failure(const MX_STANDIN_failure_t* failure);

// Drops the pending failures and tells how many calls they have hit. The count may be null.
MX_ERROR_t MX_STANDIN_clear_failures(int* n_hit);

// The function of the last call that a failure hit in this session, or the empty string.
MX_ERROR_t MX_STANDIN_ask_last_failed(const char** function);

// How often the function has been called in this session; for null, how many calls a failure
// without a function would have counted.
MX_ERROR_t MX_STANDIN_count_calls(const char* function, int* n_calls);

// The blocks of kernel memory that have not been freed. Needs no session.
MX_ERROR_t MX_STANDIN_count_allocations(int* n_blocks);

// The live entities of a class or superclass in the session.
MX_ERROR_t MX_STANDIN_count_entities(MX_CLASS_t entity_class, int* n_entities);

// Hashes that stay the same exactly as long as their subject does: everything in a partition, an
// entity with all that it is linked to, and the session's settings with the calling thread's
// current partition, chain, locks and error callbacks.
MX_ERROR_t MX_STANDIN_digest_partition(MX_PARTITION_t partition, uint64_t* digest);
MX_ERROR_t MX_STANDIN_digest_entity(MX_ENTITY_t entity, uint64_t* digest);
MX_ERROR_t MX_STANDIN_digest_settings(uint64_t* digest);

// The comments of this session, each ended by a newline, as one string in kernel memory.
MX_ERROR_t MX_STANDIN_ask_journal(char** comments);

// Gives the calling thread an exclusion, which the stand-in never takes of its own accord.
MX_ERROR_t MX_STANDIN_set_exclusion(MX_THREAD_exclusion_t exclusion);

// Gives an entity of a part any identifier, an invalid or duplicate one included.
MX_ERROR_t MX_STANDIN_set_identifier(MX_ENTITY_t entity, int identifier);

MX_END_DECLS
