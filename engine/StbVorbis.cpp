// The stb_vorbis implementation, kept in a file of its own: it leaves short
// macros (L, C, R) defined behind it.
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#if __has_include(<stb/stb_vorbis.h>)
#include <stb/stb_vorbis.h>
#else
#include <stb_vorbis.h>
#endif
