#include "gtk3_widget.h"

#include <dlfcn.h>

#include <initializer_list>
#include <new>

namespace corvane::lv2 {

// The GLib, GDK and GTK 3 calls the widget needs, with their C signatures
// (pointers to GTK's objects stay opaque here).
struct Gtk3Widget::Functions {
  using Callback = void (*)(void* widget, void* data);
  using SourceFunction = int (*)(void* data);

  void* (*gtk_drawing_area_new)();
  void (*gtk_widget_set_size_request)(void* widget, int width, int height);
  void* (*gtk_widget_get_window)(void* widget);
  int (*gdk_window_ensure_native)(void* window);
  unsigned long (*gdk_x11_window_get_xid)(void* window);
  void* (*gdk_display_get_default)();
  void* (*gdk_window_get_display)(void* window);
  void (*gdk_display_sync)(void* display);
  unsigned long (*gdk_x11_display_get_type)();
  int (*g_type_check_instance_is_a)(void* instance, unsigned long type);
  unsigned long (*g_signal_connect_data)(void* instance, const char* signal, Callback handler,
                                         void* data, void (*destroy)(void*, void*), int flags);
  void (*g_signal_handler_disconnect)(void* instance, unsigned long handler);
  int (*g_signal_handler_is_connected)(void* instance, unsigned long handler);
  void* (*g_object_ref_sink)(void* object);
  void (*g_object_unref)(void* object);
  unsigned (*g_timeout_add)(unsigned interval, SourceFunction function, void* data);
  int (*g_source_remove)(unsigned source);

  bool complete = false;
};

namespace {

template <typename F>
bool Find(F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
  return f != nullptr;
}

// Looked up once; a process that gains GTK later is not a GTK 3 host.
const Gtk3Widget::Functions& ProcessFunctions() {
  static const Gtk3Widget::Functions functions = [] {
    Gtk3Widget::Functions f{};
    f.complete = Find(f.gtk_drawing_area_new, "gtk_drawing_area_new") &&
                 Find(f.gtk_widget_set_size_request, "gtk_widget_set_size_request") &&
                 Find(f.gtk_widget_get_window, "gtk_widget_get_window") &&
                 Find(f.gdk_window_ensure_native, "gdk_window_ensure_native") &&
                 Find(f.gdk_x11_window_get_xid, "gdk_x11_window_get_xid") &&
                 Find(f.gdk_display_get_default, "gdk_display_get_default") &&
                 Find(f.gdk_window_get_display, "gdk_window_get_display") &&
                 Find(f.gdk_display_sync, "gdk_display_sync") &&
                 Find(f.gdk_x11_display_get_type, "gdk_x11_display_get_type") &&
                 Find(f.g_type_check_instance_is_a, "g_type_check_instance_is_a") &&
                 Find(f.g_signal_connect_data, "g_signal_connect_data") &&
                 Find(f.g_signal_handler_disconnect, "g_signal_handler_disconnect") &&
                 Find(f.g_signal_handler_is_connected, "g_signal_handler_is_connected") &&
                 Find(f.g_object_ref_sink, "g_object_ref_sink") &&
                 Find(f.g_object_unref, "g_object_unref") &&
                 Find(f.g_timeout_add, "g_timeout_add") &&
                 Find(f.g_source_remove, "g_source_remove");
    return f;
  }();
  return functions;
}

}  // namespace

std::unique_ptr<Gtk3Widget> Gtk3Widget::Create(int width, int height, unsigned tickMilliseconds,
                                               Callbacks callbacks) {
  const Functions& gtk = ProcessFunctions();
  if (!gtk.complete) return nullptr;
  void* display = gtk.gdk_display_get_default();
  if (display == nullptr ||
      gtk.g_type_check_instance_is_a(display, gtk.gdk_x11_display_get_type()) == 0) {
    return nullptr;
  }
  std::unique_ptr<Gtk3Widget> self(new (std::nothrow) Gtk3Widget());
  if (!self) return nullptr;
  self->gtk_ = &gtk;
  self->callbacks_ = std::move(callbacks);
  // Ours until the host takes it: the reference we keep outlives the
  // host's, so that the signals can be disconnected at cleanup whatever the
  // host did with the widget first.
  self->widget_ = gtk.g_object_ref_sink(gtk.gtk_drawing_area_new());
  gtk.gtk_widget_set_size_request(self->widget_, width, height);
  self->realizeHandler_ =
      gtk.g_signal_connect_data(self->widget_, "realize", &Gtk3Widget::OnRealize, self.get(),
                                nullptr, 1 /* G_CONNECT_AFTER */);
  self->unrealizeHandler_ = gtk.g_signal_connect_data(
      self->widget_, "unrealize", &Gtk3Widget::OnUnrealize, self.get(), nullptr, 0);
  self->timer_ = gtk.g_timeout_add(tickMilliseconds, &Gtk3Widget::OnTick, self.get());
  return self;
}

Gtk3Widget::~Gtk3Widget() {
  if (timer_ != 0) gtk_->g_source_remove(timer_);
  // A widget the host destroyed first has lost its handlers already.
  for (const unsigned long handler : {realizeHandler_, unrealizeHandler_}) {
    if (gtk_->g_signal_handler_is_connected(widget_, handler) != 0) {
      gtk_->g_signal_handler_disconnect(widget_, handler);
    }
  }
  gtk_->g_object_unref(widget_);
}

void* Gtk3Widget::Handle() const { return widget_; }

void Gtk3Widget::OnRealize(void* widget, void* data) {
  auto* self = static_cast<Gtk3Widget*>(data);
  void* window = self->gtk_->gtk_widget_get_window(widget);
  // GTK 3 draws most widgets into their top-level's window; the editor
  // needs a window of the X server's of its own to live in.
  if (window == nullptr || self->gtk_->gdk_window_ensure_native(window) == 0) return;
  const unsigned long xid = self->gtk_->gdk_x11_window_get_xid(window);
  if (xid == 0) return;
  // The editor talks to the server on a connection of its own: the window
  // must exist there first, not just in GTK's queue of requests.
  self->gtk_->gdk_display_sync(self->gtk_->gdk_window_get_display(window));
  self->callbacks_.realized(static_cast<std::intptr_t>(xid));
}

void Gtk3Widget::OnUnrealize(void*, void* data) {
  static_cast<Gtk3Widget*>(data)->callbacks_.unrealized();
}

int Gtk3Widget::OnTick(void* data) {
  static_cast<Gtk3Widget*>(data)->callbacks_.tick();
  return 1;  // G_SOURCE_CONTINUE
}

}  // namespace corvane::lv2
