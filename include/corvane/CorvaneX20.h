/* CorvaneX20: the 23 exported functions of the vocal remover / isolator
 * library, for any host shell. C linkage; every integer is 32 bits wide.
 *
 * Results: 0 means success for int results; booleans are -1 (true) and 0
 * (false). A failure is never an exception across this boundary: it is a
 * non-zero result, a null handle, a false boolean or 0.0f, and the caller's
 * buffers are left untouched.
 *
 * Order of use: identity queries; DelphiCreateEffect; DelphiCheckInputFormat
 * then DelphiSetInputFormat; parameters and the dirty flag; then
 * DelphiStartTransform, DelphiTransformInPlace per buffer,
 * DelphiStopTransform; editor calls at any time between creation and
 * freeing; finally DelphiFreeEffect.
 *
 * Threads: DelphiTransformInPlace runs on the shell's audio thread; the
 * parameter calls on any thread; the editor calls on the thread that owns
 * the shell's window. Everything else on the shell's main thread.
 */
#ifndef CORVANE_CORVANEX20_H
#define CORVANE_CORVANEX20_H

#include <stdint.h>

#if defined(_WIN32)
#  define CORVANE_CALL __stdcall
#  if defined(CORVANE_BUILDING_LIBRARY)
#    define CORVANE_EXPORT __declspec(dllexport)
#  else
#    define CORVANE_EXPORT __declspec(dllimport)
#  endif
#else
#  define CORVANE_CALL
#  define CORVANE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An effect object, opaque to the shell. */
typedef void* CorvaneEffect;

/* The input format record: the shell hands over a WAVEFORMATEX (at least 16
 * bytes, little-endian). Only the tag (offset 0), the channel count (2), the
 * sample rate (4) and the bits per sample (14) are read. */
typedef struct CorvaneWaveFormat {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
} CorvaneWaveFormat;

#define CORVANE_WAVE_FORMAT_PCM 1
#define CORVANE_WAVE_FORMAT_IEEE_FLOAT 3

CORVANE_EXPORT int32_t CORVANE_CALL DelphiDDXSDKVersion(void);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiEffectCLSID(void* guid16);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiPropertiesCLSID(void* guid16);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiEffectName(char* buffer, int32_t maxLength);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiEffectDesc(char* buffer, int32_t maxLength);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiEffectHelpFile(char* buffer, int32_t maxLength);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiPropertiesName(char* buffer, int32_t maxLength);
CORVANE_EXPORT CorvaneEffect CORVANE_CALL DelphiCreateEffect(void);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiFreeEffect(CorvaneEffect effect);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiCheckInputFormat(CorvaneEffect effect, const void* waveFormat);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiSetInputFormat(CorvaneEffect effect, const void* waveFormat);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiSetParameter(CorvaneEffect effect, int32_t index, float value);
CORVANE_EXPORT float CORVANE_CALL DelphiGetParameter(CorvaneEffect effect, int32_t index);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiGetParamsDirty(CorvaneEffect effect);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiSetParamsDirty(CorvaneEffect effect, int32_t dirty);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiStartTransform(CorvaneEffect effect);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiTransformInPlace(CorvaneEffect effect, void* buffer, int32_t frames);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiStopTransform(CorvaneEffect effect);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiGetEditorSize(int32_t* width, int32_t* height);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiCreateEditor(int32_t unused, intptr_t parentWindow,
                                                       intptr_t* editorWindow, void** editorObject);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiConnectEditor(CorvaneEffect effect, void* editor);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiFocusEditor(CorvaneEffect effect);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiDestroyEditor(CorvaneEffect effect);

#ifdef __cplusplus
}
#endif

#endif
