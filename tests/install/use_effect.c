/* A host shell in a few lines, built against the installed library with
 * `pkg-config --cflags --libs corvane`: the effect's registered name and
 * help file, one
 * effect, a stereo float format, a second of a tone in the centre through
 * it in buffers. Remove mode takes the centre out, so once the effect's
 * delay has passed the output is much quieter than the input. */
#include <corvane/CorvaneX20.h>
#include <math.h>
#include <stdio.h>

int main(void) {
  enum { kFrames = 4410, kBuffers = 10 };
  static float buffer[2 * kFrames];
  char name[64] = "";
  char help[64] = "";
  CorvaneWaveFormat format = {CORVANE_WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 44100 * 8, 8, 32, 0};
  double in = 0, out = 0;
  DelphiEffectName(name, 63);
  DelphiEffectHelpFile(help, 63);
  CorvaneEffect effect = DelphiCreateEffect();
  if (effect == NULL || !DelphiCheckInputFormat(effect, &format)) return 1;
  DelphiSetInputFormat(effect, &format);
  DelphiStartTransform(effect);
  for (int b = 0; b < kBuffers; ++b) {
    for (int i = 0; i < kFrames; ++i) {
      buffer[2 * i] = buffer[2 * i + 1] = 0.5f * (float)sin(2 * M_PI * 440 * (b * kFrames + i) / 44100.0);
      if (b > 0) in += buffer[2 * i] * buffer[2 * i];
    }
    if (DelphiTransformInPlace(effect, buffer, kFrames) != 0) return 1;
    for (int i = 0; b > 0 && i < 2 * kFrames; ++i) out += buffer[i] * buffer[i] / 2;
  }
  DelphiStopTransform(effect);
  DelphiFreeEffect(effect);
  printf("%s: %d buffers through the effect, the centre tone %.1f dB lower\n", name, kBuffers,
         10 * log10(in / (out + 1e-30)));
  printf("help file: %s\n", help);
  return out < in / 10 ? 0 : 1;
}
