/* corvane_diagnostics: what the shared library on Linux offers its own
 * programs (corvane, the LV2 plug-in) beside the 23 exports of
 * CorvaneX20.h. The 32-bit Windows library exports exactly the 23 and has
 * no such function.
 *
 * A check that fails on the audio path (the effect then carries on), an
 * editor event that failed, or an export that failed leaves one fixed
 * message in words in the library's diagnostic ring, which keeps the
 * newest 256. CorvaneDrainDiagnostics calls `sink` with every message
 * reported since the previous drain, oldest first, and returns how many
 * were lost to overflow in between (at most INT32_MAX). The ring is the
 * library's, shared by all its effects.
 *
 * Threads: any thread but an audio thread (the sink runs inside the call),
 * one drain at a time; a null sink just forgets the messages. */
#ifndef CORVANE_DIAGNOSTICS_H
#define CORVANE_DIAGNOSTICS_H

#include "corvane/CorvaneX20.h"

#ifndef _WIN32

#  ifdef __cplusplus
extern "C" {
#  endif

typedef void (*CorvaneDiagnosticSink)(const char* message, void* context);
CORVANE_EXPORT int32_t CorvaneDrainDiagnostics(CorvaneDiagnosticSink sink, void* context);

#  ifdef __cplusplus
}
#  endif

#endif /* _WIN32 */

#endif
