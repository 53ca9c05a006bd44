// Placeholder so that the library links while the call frame is being written.
#include <vormel/types.h>
