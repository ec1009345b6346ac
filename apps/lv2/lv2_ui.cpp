// The plug-in's UI library: the effect's editor, created through the
// library's exports as a child of the host's window (or of a window of its
// own when the host shows it instead of embedding it), connected to a proxy
// effect inside the UI. Two UIs share it: an X11 UI for the hosts that
// embed X11 windows, and a GTK 3 UI whose widget holds the same editor, for
// GTK 3 hosts that cannot wrap an X11 UI (Audacity 3.2 on Debian: its suil
// finds no wrapper modules). A host port event sets the proxy's parameter,
// which moves the editor's control; a user change reaches the proxy through
// the editor, and the idle callback (in the GTK 3 UI a timer on the host's
// main loop) writes every value that changed back to the host's ports,
// then acknowledges the proxy's dirty flag.
//
// Threads (as the plug-in interface orders them): every entry point on the
// host's UI thread. The editor itself runs on its own window thread; the
// library hands the proxy's notices to it.
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "corvane/CorvaneX20.h"
#include "params/parameters.h"
#include "gtk3_widget.h"
#include "lv2_ports.h"
#include "platform/ui/backends/x11_toplevel.h"
#include "port_values.h"

namespace corvane::lv2 {
namespace {

class Ui {
 public:
  // Null when the library has no editor to show here.
  static Ui* Create(LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                    const LV2_Feature* const* features);
  // The GTK 3 UI: the widget is a GtkWidget that holds the editor while
  // GTK shows it.
  static Ui* CreateInGtk3(LV2UI_Write_Function write, LV2UI_Controller controller,
                          LV2UI_Widget* widget);
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  void PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                 const void* buffer);
  int Idle();
  int Show();
  int Hide();

 private:
  Ui() = default;
  bool Prepare(LV2UI_Write_Function write, LV2UI_Controller controller);
  bool OpenEditor(std::intptr_t parent);
  void CloseEditor();

  LV2UI_Write_Function write_ = nullptr;
  LV2UI_Controller controller_ = nullptr;
  CorvaneEffect proxy_ = nullptr;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  bool editorOpen_ = false;
  std::intptr_t editorWindow_ = 0;
  // Shown by itself (no parent from the host): the window it lives in.
  std::unique_ptr<platform::TX11TopLevel> ownWindow_;
  // In a GTK 3 host: the widget the editor lives in.
  std::unique_ptr<Gtk3Widget> gtk3_;
  // The raw value each port last stood for, from the host or from us.
  std::array<float, kParameterCount> known_{};
  std::array<TPortRange, kParameterCount> ranges_{};
};

Ui* Ui::Create(LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
               const LV2_Feature* const* features) {
  std::intptr_t parent = 0;
  const LV2UI_Resize* resize = nullptr;
  for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
    if (std::strcmp((*f)->URI, LV2_UI__parent) == 0)
      parent = reinterpret_cast<std::intptr_t>((*f)->data);
    if (std::strcmp((*f)->URI, LV2_UI__resize) == 0)
      resize = static_cast<const LV2UI_Resize*>((*f)->data);
  }
  std::unique_ptr<Ui> ui(new (std::nothrow) Ui());
  if (!ui || !ui->Prepare(write, controller)) return nullptr;
  *widget = nullptr;
  if (parent != 0) {
    if (!ui->OpenEditor(parent)) return nullptr;
    *widget = reinterpret_cast<LV2UI_Widget>(ui->editorWindow_);
    // A fixed size: the host learns it once.
    if (resize != nullptr) resize->ui_resize(resize->handle, ui->width_, ui->height_);
  }
  return ui.release();
}

Ui* Ui::CreateInGtk3(LV2UI_Write_Function write, LV2UI_Controller controller,
                     LV2UI_Widget* widget) {
  std::unique_ptr<Ui> ui(new (std::nothrow) Ui());
  if (!ui || !ui->Prepare(write, controller)) return nullptr;
  Ui* self = ui.get();
  Gtk3Widget::Callbacks callbacks;
  callbacks.realized = [self](std::intptr_t window) { return self->OpenEditor(window); };
  callbacks.unrealized = [self] { self->CloseEditor(); };
  callbacks.tick = [self] { self->Idle(); };
  // Often enough that a knob let go reaches the host at once.
  constexpr unsigned kTickMilliseconds = 30;
  ui->gtk3_ = Gtk3Widget::Create(ui->width_, ui->height_, kTickMilliseconds, std::move(callbacks));
  if (!ui->gtk3_) return nullptr;
  *widget = static_cast<LV2UI_Widget>(ui->gtk3_->Handle());
  return ui.release();
}

bool Ui::Prepare(LV2UI_Write_Function write, LV2UI_Controller controller) {
  write_ = write;
  controller_ = controller;
  proxy_ = DelphiCreateEffect();
  if (proxy_ == nullptr || DelphiGetEditorSize(&width_, &height_) != 0) return false;
  for (const TParameterInfo& p : kParameters) {
    const auto i = static_cast<std::size_t>(p.index);
    ranges_[i] = PortRangeOf(p);
    known_[i] = DelphiGetParameter(proxy_, p.index);
  }
  DelphiSetParamsDirty(proxy_, 0);
  return true;
}

Ui::~Ui() {
  CloseEditor();
  // No more callbacks from GTK once the editor is gone.
  gtk3_.reset();
  if (proxy_ != nullptr) DelphiFreeEffect(proxy_);
}

bool Ui::OpenEditor(std::intptr_t parent) {
  if (editorOpen_) return true;
  void* object = nullptr;
  if (DelphiCreateEditor(0, parent, &editorWindow_, &object) != 0) return false;
  if (DelphiConnectEditor(proxy_, object) != 0) return false;
  editorOpen_ = true;
  DelphiFocusEditor(proxy_);
  return true;
}

void Ui::CloseEditor() {
  if (editorOpen_) DelphiDestroyEditor(proxy_);
  editorOpen_ = false;
  editorWindow_ = 0;
  // The editor goes before the window it lives in.
  ownWindow_.reset();
}

void Ui::PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                   const void* buffer) {
  if (protocol != 0 || size != sizeof(float) || buffer == nullptr) return;
  if (port < kFirstControlPort || port >= kFirstControlPort + kParameterCount) return;
  const std::int32_t index = static_cast<std::int32_t>(port - kFirstControlPort);
  const auto i = static_cast<std::size_t>(index);
  const float raw = RawForPort(kParameters[i], ranges_[i], *static_cast<const float*>(buffer));
  // Known before it is set, so that Idle never sends it back; the proxy
  // moves the editor's control.
  known_[i] = raw;
  DelphiSetParameter(proxy_, index, raw);
}

int Ui::Idle() {
  if (ownWindow_ && ownWindow_->Closed()) return 1;
  if (DelphiGetParamsDirty(proxy_) == 0) return 0;
  DelphiSetParamsDirty(proxy_, 0);
  for (const TParameterInfo& p : kParameters) {
    const auto i = static_cast<std::size_t>(p.index);
    const float raw = DelphiGetParameter(proxy_, p.index);
    if (raw == known_[i]) continue;
    known_[i] = raw;
    const float value = static_cast<float>(ShownValue(p, raw));
    write_(controller_, kFirstControlPort + static_cast<std::uint32_t>(p.index), sizeof(float), 0,
           &value);
  }
  return 0;
}

int Ui::Show() {
  if (editorOpen_) return 0;
  std::string why;
  ownWindow_ = platform::TX11TopLevel::Open("Corvane", width_, height_, &why);
  if (!ownWindow_ || !OpenEditor(ownWindow_->Handle())) {
    CloseEditor();
    return 1;
  }
  return 0;
}

int Ui::Hide() {
  if (ownWindow_) CloseEditor();
  return 0;
}

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  return Ui::Create(write, controller, widget, features);
}
LV2UI_Handle InstantiateInGtk3(const LV2UI_Descriptor*, const char*, const char*,
                               LV2UI_Write_Function write, LV2UI_Controller controller,
                               LV2UI_Widget* widget, const LV2_Feature* const*) {
  return Ui::CreateInGtk3(write, controller, widget);
}
void Cleanup(LV2UI_Handle ui) { delete static_cast<Ui*>(ui); }
void PortEvent(LV2UI_Handle ui, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
               const void* buffer) {
  static_cast<Ui*>(ui)->PortEvent(port, size, protocol, buffer);
}
int IdleCallback(LV2UI_Handle ui) { return static_cast<Ui*>(ui)->Idle(); }
int ShowCallback(LV2UI_Handle ui) { return static_cast<Ui*>(ui)->Show(); }
int HideCallback(LV2UI_Handle ui) { return static_cast<Ui*>(ui)->Hide(); }

const LV2UI_Idle_Interface kIdle = {IdleCallback};
const LV2UI_Show_Interface kShow = {ShowCallback, HideCallback};

const void* ExtensionData(const char* uri) {
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
  if (std::strcmp(uri, LV2_UI__showInterface) == 0) return &kShow;
  return nullptr;
}

// The GTK 3 UI lives in the host's widget: no idle or show interface.
const void* NoExtensionData(const char*) { return nullptr; }

const LV2UI_Descriptor kDescriptor = {kUiUri, Instantiate, Cleanup, PortEvent, ExtensionData};
const LV2UI_Descriptor kGtk3Descriptor = {kGtk3UiUri, InstantiateInGtk3, Cleanup, PortEvent,
                                          NoExtensionData};

}  // namespace
}  // namespace corvane::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  switch (index) {
    case 0: return &corvane::lv2::kDescriptor;
    case 1: return &corvane::lv2::kGtk3Descriptor;
    default: return nullptr;
  }
}
