// activation_token: asks the Wayland compositor for an activation token, as a launcher does for
// a program it starts (xdg-activation-v1), writes it on standard output, and stays connected
// until its standard input closes, since a token is valid only while the client that asked
// for it is connected.

#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "xdg-activation-v1-client-protocol.h"

namespace {

xdg_activation_v1* gActivation = nullptr;
std::string gToken;
bool gDone = false;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        gActivation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
}
void OnGlobalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemoved};

void OnToken(void*, xdg_activation_token_v1*, const char* token) {
    gToken = token;
    gDone = true;
}
const xdg_activation_token_v1_listener kTokenListener{OnToken};

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "activation_token: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (gActivation == nullptr) {
        std::fprintf(stderr, "activation_token: the compositor offers no xdg-activation-v1\n");
        return 1;
    }
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(gActivation);
    xdg_activation_token_v1_add_listener(token, &kTokenListener, nullptr);
    xdg_activation_token_v1_set_app_id(token, "pyramona");
    xdg_activation_token_v1_commit(token);
    while (!gDone && wl_display_dispatch(display) != -1) {
    }
    std::printf("%s\n", gToken.c_str());
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    wl_display_disconnect(display);
    return gDone ? 0 : 1;
}
