// activation_token: asks the Wayland compositor for an activation token as a launcher does for
// a program it starts (xdg-activation-v1): from a small window of its own that has the keyboard,
// naming the seat and the serial of the input event that gave it the keyboard, since a
// compositor activates a window only for a token that an input event stands behind. Writes the
// token on standard output and stays connected until its standard input closes, since a token
// is valid only while the client that asked for it is connected.

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Both the buffer's side in pixels and the window's minimum and maximum size, so that the picture
// attached fits the fixed size asked for.
constexpr int kSize = 8;

struct TGlobals {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* shell = nullptr;
    xdg_activation_v1* activation = nullptr;
};
// This and the values below are how the listeners answer main: they run inside its roundtrip and
// dispatch calls, on the same thread, so no lock is needed.
TGlobals gGlobals;
bool gConfigured = false;
bool gHasKeyboard = false;
uint32_t gSerial = 0;
std::string gToken;
bool gDone = false;

// The cast is unchecked: T must be the type that `interface` describes.
template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t version) {
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

// Called once for each global the compositor announces. Each is bound at version 1, and of several
// seats the first is kept, so that the keyboard and the token's serial belong to the same seat.
void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    const std::string_view named(interface);
    if (named == wl_compositor_interface.name) {
        gGlobals.compositor = Bind<wl_compositor>(registry, name, wl_compositor_interface, 1);
    } else if (named == wl_shm_interface.name) {
        gGlobals.shm = Bind<wl_shm>(registry, name, wl_shm_interface, 1);
    } else if (named == wl_seat_interface.name && gGlobals.seat == nullptr) {
        gGlobals.seat = Bind<wl_seat>(registry, name, wl_seat_interface, 1);
    } else if (named == xdg_wm_base_interface.name) {
        gGlobals.shell = Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, 1);
    } else if (named == xdg_activation_v1_interface.name) {
        gGlobals.activation =
            Bind<xdg_activation_v1>(registry, name, xdg_activation_v1_interface, 1);
    }
}
void OnGlobalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemoved};

// A client that leaves pings unanswered may be treated as hung.
void OnPing(void*, xdg_wm_base* shell, uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener kShellListener{OnPing};

// The configure must be acknowledged before the commit that attaches the first buffer, so main
// waits for this flag.
void OnSurfaceConfigure(void*, xdg_surface* surface, uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    gConfigured = true;
}
const xdg_surface_listener kSurfaceListener{OnSurfaceConfigure};

// The descriptor belongs to the receiver; the keymap itself is not needed.
void OnKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) {
    ::close(fd);
}
void OnEnter(void*, wl_keyboard*, uint32_t serial, wl_surface*, wl_array*) {
    gSerial = serial;
    gHasKeyboard = true;
}
// Losing the keyboard resets nothing: the serial of the last enter is still the one sent. The
// empty handlers must exist, as libwayland aborts on an event whose listener entry is null.
void OnLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void OnKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener{OnKeymap, OnEnter,     OnLeave,
                                             OnKey,    OnModifiers, OnRepeatInfo};

// The string is libwayland's and lasts only for this call, hence the copy.
void OnToken(void*, xdg_activation_token_v1*, const char* token) {
    gToken = token;
    gDone = true;
}
const xdg_activation_token_v1_listener kTokenListener{OnToken};

// A buffer of kSize × kSize grey pixels, from shared memory.
wl_buffer* GreyBuffer() {
    // Four bytes a pixel: 8 × 4 = 32 bytes a row, and 32 × 8 = 256 bytes in all.
    constexpr int stride = kSize * 4;
    constexpr int bytes = stride * kSize;
    const int fd = ::memfd_create("activation_token", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, bytes) != 0) {
        return nullptr;
    }
    void* pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels != MAP_FAILED) {
        // Each colour channel becomes 0x80, a middle grey; the fourth byte is ignored in XRGB8888.
        std::memset(pixels, 0x80, bytes);
        ::munmap(pixels, bytes);
    }
    wl_shm_pool* pool = wl_shm_create_pool(gGlobals.shm, fd, bytes);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, kSize, kSize, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland has duplicated the descriptor for
    // sending, so both can go here.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    return buffer;
}

int Fail(const char* message) {
    std::fprintf(stderr, "activation_token: %s\n", message);
    return 1;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return Fail("no Wayland display");
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    // Returns once the compositor has handled the registry request, so the globals it announced
    // have reached OnGlobal before they are checked.
    wl_display_roundtrip(display);
    if (gGlobals.activation == nullptr || gGlobals.compositor == nullptr ||
        gGlobals.shm == nullptr || gGlobals.seat == nullptr || gGlobals.shell == nullptr) {
        return Fail("the compositor offers no xdg-activation-v1, xdg-shell, seat or shared memory");
    }
    xdg_wm_base_add_listener(gGlobals.shell, &kShellListener, nullptr);
    wl_keyboard_add_listener(wl_seat_get_keyboard(gGlobals.seat), &kKeyboardListener, nullptr);

    // A small window of a fixed size (which a tiling compositor floats), to take the keyboard.
    wl_surface* surface = wl_compositor_create_surface(gGlobals.compositor);
    xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(gGlobals.shell, surface);
    xdg_surface_add_listener(shellSurface, &kSurfaceListener, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_set_title(toplevel, "launcher");
    xdg_toplevel_set_min_size(toplevel, kSize, kSize);
    xdg_toplevel_set_max_size(toplevel, kSize, kSize);
    // This commit carries no buffer on purpose: xdg-shell sends the first configure in reply to
    // it, and attaching a buffer earlier is a protocol error.
    wl_surface_commit(surface);
    while (!gConfigured && wl_display_dispatch(display) != -1) {
    }
    // The first buffer maps the window; until then it cannot be given the keyboard.
    wl_surface_attach(surface, GreyBuffer(), 0, 0);
    wl_surface_commit(surface);
    while (!gHasKeyboard && wl_display_dispatch(display) != -1) {
    }

    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(gGlobals.activation);
    xdg_activation_token_v1_add_listener(token, &kTokenListener, nullptr);
    // Serial, surface and application id must all be set before the commit, which makes the
    // request and can be sent only once for this object.
    xdg_activation_token_v1_set_serial(token, gSerial, gGlobals.seat);
    xdg_activation_token_v1_set_surface(token, surface);
    xdg_activation_token_v1_set_app_id(token, "pyramona");
    xdg_activation_token_v1_commit(token);
    while (!gDone && wl_display_dispatch(display) != -1) {
    }
    std::printf("%s\n", gToken.c_str());
    // Output to a pipe is buffered, and the process now blocks: without the flush the reader would
    // not get the token while it is valid.
    std::fflush(stdout);
    char byte = 0;
    // Bytes read are dropped; only end of file or an error ends the wait.
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    wl_display_disconnect(display);
    // When the connection broke before a token came, the line printed was empty and the exit
    // status is 1.
    return gDone ? 0 : 1;
}
