/*
 * Renders the effect's editor without a parent window. HeadlessEditor creates the effect and
 * applies the parameters. It then creates an editor and accepts it only if the returned handle
 * points to a CorvaneHeadlessEditor record whose size and dimensions match, before connecting it.
 * RunEditorSnapshot checks the request first, then reads the record's pixels into an enlarged PNG,
 * its description as text, or both. Release destroys the editor only if it was connected and
 * always frees the effect.
 */
#include "commands/editor_snapshot.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "commands/cli_error.h"
#include "corvane/CorvaneX20.h"
#include "separation/effect_session.h"
#include "platform/ui/raster/bitmap.h"
#include "platform/ui/raster/png_file.h"
#include "audio/safe_output.h"

namespace corvane::cli {
namespace {

// An effect with a headless editor connected, released in the right order.
class HeadlessEditor {
 public:
  explicit HeadlessEditor(const ParameterSet& parameters) {
    effect_ = DelphiCreateEffect();
    if (effect_ == nullptr) throw FileError("the effect library could not create an effect.");
    if (const TParameterInfo* refused = ApplyParameters(effect_, parameters)) {
      Release();
      throw FileError(std::string("the effect did not take the value of ") + refused->name + ".");
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::intptr_t handle = 0;
    void* object = nullptr;
    if (DelphiGetEditorSize(&width, &height) != 0 ||
        DelphiCreateEditor(0, 0, &handle, &object) != 0 || handle == 0) {
      Release();
      throw FileError("the effect library has no editor to show.");
    }
    record_ = reinterpret_cast<CorvaneHeadlessEditor*>(handle);
    // The record is checked for at least this program's size and for the dimensions
    // DelphiGetEditorSize reported; only then is the editor connected.
    if (record_->size < static_cast<std::int32_t>(sizeof(CorvaneHeadlessEditor)) ||
        record_->width != width || record_->height != height ||
        DelphiConnectEditor(effect_, object) != 0) {
      // Not connected: nothing destroys this editor but the library itself.
      record_ = nullptr;
      Release();
      throw FileError("the effect library's editor is not a headless editor this program knows.");
    }
    // Set last, so that Release destroys the editor only once it is connected.
    connected_ = true;
  }
  ~HeadlessEditor() { Release(); }
  HeadlessEditor(const HeadlessEditor&) = delete;
  HeadlessEditor& operator=(const HeadlessEditor&) = delete;

  CorvaneHeadlessEditor& Record() const { return *record_; }

 private:
  // The editor is destroyed before the effect it is connected to. Clearing effect_ makes a second
  // call do nothing.
  void Release() {
    if (effect_ == nullptr) return;
    if (connected_) DelphiDestroyEditor(effect_);
    DelphiFreeEffect(effect_);
    effect_ = nullptr;
  }

  CorvaneEffect effect_ = nullptr;
  CorvaneHeadlessEditor* record_ = nullptr;
  bool connected_ = false;
};

void WritePicture(const CorvaneHeadlessEditor& record, const std::uint32_t* pixels,
                  const EditorRequest& request) {
  const int scale = request.scale;
  // Nearest-neighbour enlargement: with scale 2, a 100×50 editor gives 200×100, and picture pixel
  // (5, 3) takes source row 1, column 2.
  platform::TBitmap picture(record.width * scale, record.height * scale);
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y / scale) * record.width;
    for (int x = 0; x < picture.Width(); ++x) picture.SetPixel(x, y, row[x / scale]);
  }
  SafeOutput out(request.pngPath, request.force);
  // A nonzero result is read as an errno value, and Commit is reached only after a successful
  // write.
  if (const int error = platform::WritePng(picture, out.Descriptor())) {
    throw FileError(request.pngPath + " could not be written: " + std::strerror(error) + ".");
  }
  out.Commit();
}

}  // namespace

void RunEditorSnapshot(const EditorRequest& request) {
  // Checked before the effect is created, so a bare `corvane editor` loads nothing.
  if (request.pngPath.empty() && !request.json) {
    throw UsageError("corvane editor needs --png FILE, --json or both.");
  }
  HeadlessEditor editor(request.parameters);
  CorvaneHeadlessEditor& record = editor.Record();
  if (!request.pngPath.empty()) {
    const std::uint32_t* pixels = record.Pixels(&record);
    if (pixels == nullptr) throw FileError("the editor could not be drawn.");
    WritePicture(record, pixels, request);
  }
  if (request.json) {
    // The first call, with no buffer, returns the length. The buffer has one extra zeroed byte, so
    // the printed text ends even if Describe fills all `length` bytes.
    const std::int32_t length = record.Describe(&record, nullptr, 0);
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    record.Describe(&record, text.data(), length);
    std::printf("%s\n", text.data());
  }
}

}  // namespace corvane::cli
