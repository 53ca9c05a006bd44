// The session: its settings, which all threads share, its constants and its journal.
#pragma once

#include <stddef.h>

#include <vormel/types.h>

MX_BEGIN_DECLS

// Writes a comment to the journal.
MX_ERROR_t MX_SESSION_comment(const char* comment);

typedef struct MX_SESSION_kernel_version_t {
  int major_revision;
  int minor_revision;
  int build_number;
} MX_SESSION_kernel_version_t;

MX_ERROR_t MX_SESSION_ask_kernel_version(MX_SESSION_kernel_version_t* version);

// The resolutions of length (1e-8) and of angle (1e-11).
MX_ERROR_t MX_SESSION_ask_precision(double* precision);
MX_ERROR_t MX_SESSION_ask_angle_precision(double* precision);

// Whether functions check their arguments.
MX_ERROR_t MX_SESSION_ask_check_arguments(MX_LOGICAL_t* whether);
MX_ERROR_t MX_SESSION_set_check_arguments(MX_LOGICAL_t whether);

// Whether geometry may be tested for continuity when it is made or attached.
MX_ERROR_t MX_SESSION_ask_check_continuity(MX_LOGICAL_t* whether);
MX_ERROR_t MX_SESSION_set_check_continuity(MX_LOGICAL_t whether);

// Whether geometry may be tested for self-intersection when it is made or attached.
MX_ERROR_t MX_SESSION_ask_check_self_int(MX_LOGICAL_t* whether);
MX_ERROR_t MX_SESSION_set_check_self_int(MX_LOGICAL_t whether);

// Whether B-geometry may have knots closer than the resolution.
MX_ERROR_t MX_SESSION_ask_close_knots(MX_LOGICAL_t* whether);
MX_ERROR_t MX_SESSION_set_close_knots(MX_LOGICAL_t whether);

// Whether operations may make general bodies.
MX_ERROR_t MX_SESSION_ask_general_topology(MX_LOGICAL_t* whether);
MX_ERROR_t MX_SESSION_set_general_topology(MX_LOGICAL_t whether);

// Whether partitions can go back to a mark, and forward again to a later one.
MX_ERROR_t MX_SESSION_is_rollback_on(MX_LOGICAL_t* is_on);
MX_ERROR_t MX_SESSION_is_roll_forward_on(MX_LOGICAL_t* is_on);

// The highest tag allowed; 0 if the application has set no limit.
MX_ERROR_t MX_SESSION_ask_tag_limit(int* limit);

// The number of ints that each entity holds for the application.
MX_ERROR_t MX_SESSION_ask_user_field_len(int* length);

// Whether file names are 16-bit strings.
MX_ERROR_t MX_SESSION_ask_unicode(MX_LOGICAL_t* whether);

// Whether bodies may have mesh geometry.
typedef int MX_FACET_GEOMETRY_t;
enum { MX_FACET_GEOMETRY_off = 25830, MX_FACET_GEOMETRY_on = 25831 };
MX_ERROR_t MX_SESSION_ask_facet_geometry(MX_FACET_GEOMETRY_t* facet_geometry);

// Behaving as an earlier release of the kernel.

typedef int MX_SESSION_behave_t;
enum { MX_SESSION_behave_default = 25840, MX_SESSION_behave_as_version = 25842 };

typedef struct MX_SESSION_behaviour_t {
  MX_SESSION_behave_t kind;
  int version;  // six digits, such as 280100; only for MX_SESSION_behave_as_version
} MX_SESSION_behaviour_t;

typedef struct MX_SESSION_behaviour_o_t {
  int o_t_version;
} MX_SESSION_behaviour_o_t;

typedef int MX_SESSION_behaviour_status_t;
enum { MX_SESSION_behaviour_as_asked = 25910, MX_SESSION_behaviour_adjusted = 25911 };

MX_ERROR_t MX_SESSION_ask_behaviour(const MX_SESSION_behaviour_o_t* options,
                                    MX_SESSION_behaviour_t* behaviour);

// `in_effect` is the behaviour that holds afterwards.
MX_ERROR_t MX_SESSION_set_behaviour(MX_SESSION_behaviour_t behaviour,
                                    const MX_SESSION_behaviour_o_t* options,
                                    MX_SESSION_behaviour_t* in_effect,
                                    MX_SESSION_behaviour_status_t* status);

// The kernel versions under which the application's model has been rebuilt.
MX_ERROR_t MX_SESSION_ask_rebuild_history(int* n_versions, int** versions);
MX_ERROR_t MX_SESSION_set_rebuild_history(int n_versions, const int* versions);

// Numbered switches, each 0 until it is set.
typedef int MX_SESSION_software_option_t;
MX_ERROR_t MX_SESSION_ask_software_option(MX_SESSION_software_option_t option, int* value);
MX_ERROR_t MX_SESSION_set_software_option(MX_SESSION_software_option_t option, int value);

// How bodies with several solid regions present themselves.
typedef int MX_CELLULAR_GUISE_t;
enum { MX_CELLULAR_GUISE_off = 27110, MX_CELLULAR_GUISE_on = 27111 };
MX_ERROR_t MX_SESSION_ask_cellular_guise(MX_CELLULAR_GUISE_t* guise);
MX_ERROR_t MX_SESSION_set_cellular_guise(MX_CELLULAR_GUISE_t guise);

// The kernel's own use of several processors.

typedef int MX_SMP_FORMAT_t;
enum { MX_SMP_FORMAT_disabled = 21010, MX_SMP_FORMAT_count = 21011 };

typedef struct MX_SESSION_smp_o_t {
  int o_t_version;
  MX_SMP_FORMAT_t thread_format;
  int n_threads;
  MX_LOGICAL_t on_single_processor;
} MX_SESSION_smp_o_t;

typedef struct MX_SESSION_smp_r_t {
  MX_SMP_FORMAT_t thread_format;
  int n_threads;
  MX_LOGICAL_t on_single_processor;
} MX_SESSION_smp_r_t;

MX_ERROR_t MX_SESSION_ask_smp(MX_SESSION_smp_r_t* settings);
MX_ERROR_t MX_SESSION_set_smp(const MX_SESSION_smp_o_t* options);

// The stack size of the kernel's threads in bytes; 0 for the system's default.
MX_ERROR_t MX_SESSION_ask_smp_stacksize(size_t* size);

// Whether the bulletin board records changes to entities.
typedef int MX_BB_status_t;
enum { MX_BB_status_on = 14500, MX_BB_status_off = 14501 };
MX_ERROR_t MX_BB_ask_status(MX_BB_status_t* status);
MX_ERROR_t MX_BB_set_status(MX_BB_status_t status);

// The application's own file handling.

typedef int MX_FILE_KIND_t;
enum { MX_FILE_KIND_debug_report = 10 };

typedef int MX_FILE_FORMAT_t;
enum { MX_FILE_FORMAT_xml = 4 };

typedef int MX_FILE_CLOSE_t;
enum { MX_FILE_CLOSE_keep = 1, MX_FILE_CLOSE_discard = 2 };

// Each sets `failure` to 0 for success, and is null if the application has not registered it.
typedef struct MX_SESSION_file_callbacks_t {
  void (*open_for_read)(const MX_FILE_KIND_t* kind, const MX_FILE_FORMAT_t* format,
                        const char* name, const int* name_length, const int* skip_header,
                        int* stream, int* failure);
  void (*open_for_write)(const MX_FILE_KIND_t* kind, const MX_FILE_FORMAT_t* format,
                         const char* name, const int* name_length, const char* header,
                         const int* header_length, int* stream, int* failure);
  void (*close)(const MX_FILE_KIND_t* kind, const int* stream, const MX_FILE_CLOSE_t* action,
                int* failure);
  void (*write)(const MX_FILE_KIND_t* kind, const int* stream, const int* n_bytes,
                const char* bytes, int* failure);
} MX_SESSION_file_callbacks_t;

MX_ERROR_t MX_SESSION_ask_file_callbacks(MX_SESSION_file_callbacks_t* callbacks);

MX_END_DECLS
