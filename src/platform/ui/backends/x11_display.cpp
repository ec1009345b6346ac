#include "platform/ui/backends/x11_display.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace corvane::platform {

namespace {

// The connections this library opened, for the process-wide error handler.
struct TRegistry {
  std::mutex lock;
  std::vector<TX11Connection*> open;
  XErrorHandler previous = nullptr;
  XIOErrorHandler previousIo = nullptr;
  bool installed = false;

  // At unload the host gets its handlers back, unless somebody replaced
  // ours meanwhile (then theirs stay).
  ~TRegistry() {
    if (!installed) return;
    const XErrorHandler current = XSetErrorHandler(previous);
    if (current != Handler()) XSetErrorHandler(current);
    const XIOErrorHandler currentIo = XSetIOErrorHandler(previousIo);
    if (currentIo != IoHandler()) XSetIOErrorHandler(currentIo);
  }
  static XErrorHandler Handler();
  static XIOErrorHandler IoHandler();
};

TRegistry& TheRegistry() {
  static TRegistry registry;
  return registry;
}

int ErrorHandler(Display* display, XErrorEvent* event) {
  XErrorHandler previous = nullptr;
  {
    TRegistry& r = TheRegistry();
    const std::lock_guard<std::mutex> hold(r.lock);
    for (TX11Connection* c : r.open) {
      if (c->Get() == display) {
        c->CountError();
        return 0;
      }
    }
    previous = r.previous;
  }
  return previous != nullptr ? previous(display, event) : 0;
}

// A broken connection of ours: Xlib's default handler would end the
// process. Returning lets the connection's exit handler mark it lost.
int IoErrorHandler(Display* display) {
  XIOErrorHandler previous = nullptr;
  {
    TRegistry& r = TheRegistry();
    const std::lock_guard<std::mutex> hold(r.lock);
    for (TX11Connection* c : r.open) {
      if (c->Get() == display) return 0;
    }
    previous = r.previousIo;
  }
  return previous != nullptr ? previous(display) : 0;
}

XErrorHandler TRegistry::Handler() { return &ErrorHandler; }
XIOErrorHandler TRegistry::IoHandler() { return &IoErrorHandler; }

void SetUpXlibOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    TRegistry& r = TheRegistry();
    const std::lock_guard<std::mutex> hold(r.lock);
    r.previous = XSetErrorHandler(&ErrorHandler);
    r.previousIo = XSetIOErrorHandler(&IoErrorHandler);
    r.installed = true;
  });
}

}  // namespace

std::unique_ptr<TX11Connection> TX11Connection::Open() {
  SetUpXlibOnce();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  std::unique_ptr<TX11Connection> connection(new TX11Connection(display));
  XSetIOErrorExitHandler(display, &TX11Connection::OnLost, connection.get());
  TRegistry& r = TheRegistry();
  const std::lock_guard<std::mutex> hold(r.lock);
  r.open.push_back(connection.get());
  return connection;
}

TX11Connection::~TX11Connection() {
  // Errors of the last requests still arrive here, not at the host.
  if (!Lost()) XSync(display_, False);
  {
    TRegistry& r = TheRegistry();
    const std::lock_guard<std::mutex> hold(r.lock);
    r.open.erase(std::remove(r.open.begin(), r.open.end(), this), r.open.end());
  }
  XCloseDisplay(display_);
}

int TX11Connection::Descriptor() const { return ConnectionNumber(display_); }

int TX11Connection::SyncErrors() {
  if (!Lost()) XSync(display_, False);
  return errors_.exchange(0);
}

void TX11Connection::OnLost(Display*, void* self) {
  static_cast<TX11Connection*>(self)->lost_.store(true);
}

}  // namespace corvane::platform
