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
 * Threads:
 * - DelphiTransformInPlace on the shell's audio thread; a second call on the
 *   same effect while one runs returns at once and leaves its buffer alone.
 * - DelphiGetParameter and the dirty-flag calls on any thread: each value
 *   is one whole 32-bit load or store.
 * - DelphiSetParameter on any thread. A connected editor's control follows
 *   on the editor's window thread: the change is handed to it and shown in
 *   the order of the calls, with the latest value.
 * - The editor calls (DelphiGetEditorSize, DelphiCreateEditor,
 *   DelphiConnectEditor, DelphiFocusEditor, DelphiDestroyEditor) on the
 *   shell's threads, one at a time for a given editor; DelphiFocusEditor and
 *   DelphiSetParameter may overlap with any of them. An editor in a native
 *   window (a non-zero parentWindow: on Linux an X11 window id) runs its
 *   own event thread with its own display connection, on which its
 *   controls live; the calls hand their work to it, and DelphiDestroyEditor
 *   stops and joins that thread before it returns. On Windows the native
 *   window (a child of the HWND given) lives on the shell's message loop
 *   instead: the thread that created it owns it and runs its controls;
 *   work handed over from other threads is posted to that window and runs
 *   when the thread dispatches messages, and DelphiDestroyEditor destroys
 *   the window on that thread (called elsewhere, it waits for it). A
 *   headless editor's window thread is the thread that created it: call its
 *   CorvaneHeadlessEditor functions, DelphiConnectEditor,
 *   DelphiDestroyEditor, and DelphiFreeEffect of an effect it is still
 *   connected to, there (from elsewhere they wait for that thread); work
 *   handed over from other threads (parameter changes, repaints) waits
 *   until that thread next calls into the editor.
 * - Everything else (identity, create and free, formats, start and stop) on
 *   the shell's main thread, with no transform running for the formats and
 *   DelphiStopTransform.
 *
 * Editors: an editor belongs to one effect at a time; connect it to one
 * effect and destroy it with DelphiDestroyEditor on that effect before the
 * effect is freed. An effect that is freed first lets go of its editor, so
 * that later clicks on it reach nothing.
 */
#ifndef CORVANE_CORVANEX20_H
#define CORVANE_CORVANEX20_H

#include <stdint.h>

#if defined(_WIN32)
#  define CORVANE_CALL __stdcall
#  if defined(CORVANE_BUILDING_LIBRARY)
/* The DLL's .def file exports the plain names; dllexport would add the
 * decorated ones (DelphiSetParameter@12) beside them. */
#    define CORVANE_EXPORT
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
CORVANE_EXPORT int32_t CORVANE_CALL DelphiCheckInputFormat(CorvaneEffect effect,
                                                           const void* waveFormat);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiSetInputFormat(CorvaneEffect effect,
                                                         const void* waveFormat);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiSetParameter(CorvaneEffect effect, int32_t index,
                                                       float value);
CORVANE_EXPORT float CORVANE_CALL DelphiGetParameter(CorvaneEffect effect, int32_t index);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiGetParamsDirty(CorvaneEffect effect);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiSetParamsDirty(CorvaneEffect effect, int32_t dirty);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiStartTransform(CorvaneEffect effect);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiTransformInPlace(CorvaneEffect effect, void* buffer,
                                                           int32_t frames);
CORVANE_EXPORT int32_t CORVANE_CALL DelphiStopTransform(CorvaneEffect effect);
/* A headless editor. DelphiCreateEditor with parentWindow 0 makes an editor
 * that draws into memory only, and writes as its window handle the address
 * of this record, valid until DelphiDestroyEditor. A shell or a test shows
 * and drives it through these functions, on the editor's thread. A non-zero
 * parentWindow asks for a native child window of that window (on Linux an
 * X11 window id, on Windows an HWND; the handle written is the child's); a
 * parent that is not a window, a display that cannot be opened, or a build
 * without a window backend is refused (non-zero result, nothing
 * written). */
typedef struct CorvaneHeadlessEditor CorvaneHeadlessEditor;
struct CorvaneHeadlessEditor {
  int32_t size;  /* sizeof(CorvaneHeadlessEditor) */
  int32_t width; /* client width and height in pixels */
  int32_t height;
  /* Repaints what changed and returns width * height pixels, row by row from
   * the top, each 0x00BBGGRR (red in the low byte). The pointer stays valid
   * until the next call on this editor. */
  const uint32_t*(CORVANE_CALL* Pixels)(CorvaneHeadlessEditor* self);
  /* Pointer input at client coordinates: kind 0 press, 1 move, 2 release;
   * button 0 left, 1 right, 2 middle. A hidden or disabled editor ignores
   * it. Returns 0, or non-zero for an unknown kind or button. */
  int32_t(CORVANE_CALL* Mouse)(CorvaneHeadlessEditor* self, int32_t kind, int32_t button, int32_t x,
                               int32_t y);
  /* Copies a JSON text of what the editor shows (parameter values, raw and
   * in their units, knob values and states, lamps, legends, read-out) by the string copy rule of
   * DelphiEffectName (at most maxLength bytes and a zero byte) and returns
   * the text's whole length, so a call with maxLength 0 measures it. */
  int32_t(CORVANE_CALL* Describe)(CorvaneHeadlessEditor* self, char* buffer, int32_t maxLength);
};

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
