/*
 * Streams a raw stereo file through the library's effect in the order a shell uses. The identity
 * queries come first. One effect is then created, given its wave format and parameters, started,
 * fed one buffer per transform call, stopped and freed. Once the effect exists, a failure is kept
 * in result: the later steps are skipped, but the effect is still freed. Output goes to a .part
 * file, which is renamed onto the requested name only when every step worked and is removed
 * otherwise.
 */
#include "raw_process.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace corvane::host {

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "corvane-host process: %s\n", why.c_str());
  return 1;
}

CorvaneWaveFormat Format(const ProcessRequest& r) {
  CorvaneWaveFormat f{};
  // A 16-bit frame is 2 x 2 = 4 bytes, so at 44100 Hz nAvgBytesPerSec is 176400; float frames take
  // 8 bytes, giving 352800.
  const std::uint16_t bits = r.pcm16 ? 16 : 32;
  f.wFormatTag = r.pcm16 ? CORVANE_WAVE_FORMAT_PCM : CORVANE_WAVE_FORMAT_IEEE_FLOAT;
  f.nChannels = 2;
  f.nSamplesPerSec = static_cast<std::uint32_t>(r.rate);
  f.nBlockAlign = static_cast<std::uint16_t>(2 * bits / 8);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.wBitsPerSample = bits;
  return f;
}

// The identity queries a shell makes before it creates anything.
int CheckIdentity(const ExportTable& x) {
  // The SDK version must be exactly 400.
  if (x.DDXSDKVersion() != 400) return Fail("DelphiDDXSDKVersion did not return 400");
  char text[256];
  using TextExport = std::int32_t(CORVANE_CALL*)(char*, std::int32_t);
  const std::pair<const char*, TextExport> texts[] = {{"DelphiEffectName", x.EffectName},
                                                      {"DelphiEffectDesc", x.EffectDesc},
                                                      {"DelphiEffectHelpFile", x.EffectHelpFile},
                                                      {"DelphiPropertiesName", x.PropertiesName}};
  for (const auto& [name, query] : texts) {
    std::memset(text, 0x55, sizeof text);
    // Each text query gets the buffer size less one and must return 0 with a non-empty first
    // character.
    if (query(text, static_cast<std::int32_t>(sizeof text) - 1) != 0 || text[0] == '\0') {
      return Fail(std::string(name) + " gave no text");
    }
  }
  unsigned char effect[16] = {};
  unsigned char page[16] = {};
  // Both identifiers are 16 bytes, and the effect and its property page must have different ones.
  if (x.EffectCLSID(effect) != 0 || x.PropertiesCLSID(page) != 0 ||
      std::memcmp(effect, page, 16) == 0) {
    return Fail("the class identifiers are missing or equal");
  }
  return 0;
}

}  // namespace

int RunProcess(const ExportTable& x, const ProcessRequest& r) {
  if (int failed = CheckIdentity(x)) return failed;
  // The file is streamed a buffer at a time, so that its length costs no
  // memory (a 32-bit process could not hold a long recording at once).
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(r.input, ec);
  std::ifstream in(r.input, std::ios::binary);
  if (ec || !in) return Fail("cannot read " + r.input);
  const std::size_t frameBytes = r.pcm16 ? 4 : 8;
  // A frame is one left and one right sample, 4 bytes for s16 and 8 for f32, so a 10-byte s16 file
  // is refused here.
  if (size % frameBytes != 0) return Fail(r.input + " does not hold whole stereo frames");
  // The frame count has to fit the signed 32-bit count that the transform takes.
  if (size / frameBytes > 0x7FFFFFFFu)
    return Fail(r.input + " holds more frames than a 32-bit count can number");
  if (r.buffer <= 0) return Fail("the buffer must hold at least one frame");
  // Written under a temporary name and renamed when complete.
  const std::string temporary = r.output + ".part";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out) return Fail("cannot write " + r.output);

  CorvaneEffect effect = x.CreateEffect();
  if (effect == nullptr) {
    out.close();
    // The empty output is removed so that no partial file is left behind.
    std::filesystem::remove(temporary, ec);
    return Fail("DelphiCreateEffect gave no effect");
  }
  const CorvaneWaveFormat format = Format(r);
  int result = 0;
  // The format counts as accepted only when the check returns -1; any other value fails.
  if (x.CheckInputFormat(effect, &format) != -1) {
    result = Fail("the effect refused the stereo format");
  } else if (x.SetInputFormat(effect, &format) != 0) {
    result = Fail("DelphiSetInputFormat failed");
  }
  for (const auto& [index, value] : r.settings) {
    if (result != 0) break;
    // A value counts as set only when reading it back gives exactly the same float.
    if (x.SetParameter(effect, index, value) != 0 || x.GetParameter(effect, index) != value) {
      result = Fail("parameter " + std::to_string(index) + " did not take its value");
    }
  }
  if (result == 0 && x.StartTransform(effect) != 0) result = Fail("DelphiStartTransform failed");
  const auto frames = static_cast<std::int32_t>(size / frameBytes);
  // The shell's buffer: its own memory, aligned as an allocation is.
  std::vector<char> block(static_cast<std::size_t>(r.buffer) * frameBytes);
  // For example, 20000 frames with a buffer of 8192 go in calls of 8192, 8192 and 3616 frames.
  // Each block is transformed in place and then written as it is.
  for (std::int32_t at = 0; result == 0 && at < frames; at += r.buffer) {
    const std::int32_t n = frames - at < r.buffer ? frames - at : r.buffer;
    const auto bytes = static_cast<std::streamsize>(static_cast<std::size_t>(n) * frameBytes);
    if (!in.read(block.data(), bytes)) {
      result = Fail("cannot read " + r.input + " at frame " + std::to_string(at));
    } else if (x.TransformInPlace(effect, block.data(), n) != 0) {
      result = Fail("DelphiTransformInPlace failed at frame " + std::to_string(at));
    } else if (!out.write(block.data(), bytes)) {
      result = Fail("cannot write " + r.output);
    }
  }
  // Stop runs only after a clean run, while the effect is freed whatever happened; a failed free
  // is reported only if nothing failed before it.
  if (result == 0 && x.StopTransform(effect) != 0) result = Fail("DelphiStopTransform failed");
  if (x.FreeEffect(effect) != 0 && result == 0) result = Fail("DelphiFreeEffect failed");
  out.close();
  // Closing flushes the stream, so a write error that shows up only then is caught here.
  if (result == 0 && !out) result = Fail("cannot write " + r.output);
  if (result == 0) {
    // The output name is given to the file only after it has been written completely and closed.
    std::filesystem::rename(temporary, r.output, ec);
    if (ec) result = Fail("cannot write " + r.output + ": " + ec.message());
  }
  if (result != 0) {
    std::filesystem::remove(temporary, ec);
    return result;
  }
  std::printf(
      "corvane-host process: %d frames through the effect in buffers of %d, written to %s\n",
      static_cast<int>(frames), static_cast<int>(r.buffer), r.output.c_str());
  return result;
}

}  // namespace corvane::host
