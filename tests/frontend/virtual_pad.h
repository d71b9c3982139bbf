// A real SDL gamepad for the tests: SDL's virtual joystick with the layout
// of a standard gamepad, whose rumble callback records what a pad would
// feel.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <utility>
#include <vector>

struct VirtualPad {
    SDL_JoystickID id = 0;
    SDL_Joystick* joystick = nullptr;
    std::vector<std::pair<uint16_t, uint16_t>> rumbles;

    static bool rumble(void* self, Uint16 low, Uint16 high) {
        static_cast<VirtualPad*>(self)->rumbles.emplace_back(low, high);
        return true;
    }

    // A product id gives each pad its own GUID.
    bool attach(uint16_t product, const char* name = "Test Pad") {
        SDL_VirtualJoystickDesc d;
        SDL_INIT_INTERFACE(&d);
        d.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        d.vendor_id = 0x1234;
        d.product_id = product;
        d.naxes = SDL_GAMEPAD_AXIS_COUNT;
        d.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        d.button_mask = (1u << SDL_GAMEPAD_BUTTON_COUNT) - 1;
        d.axis_mask = (1u << SDL_GAMEPAD_AXIS_COUNT) - 1;
        d.name = name;
        d.userdata = this;
        d.Rumble = rumble;
        id = SDL_AttachVirtualJoystick(&d);
        joystick = id ? SDL_OpenJoystick(id) : nullptr;
        return joystick != nullptr;
    }
    void detach() {
        if (joystick) SDL_CloseJoystick(joystick);
        if (id) SDL_DetachVirtualJoystick(id);
        joystick = nullptr;
        id = 0;
    }
    void button(int b, bool down) { SDL_SetJoystickVirtualButton(joystick, b, down); }
    void axis(int a, int16_t v) { SDL_SetJoystickVirtualAxis(joystick, a, v); }
    ~VirtualPad() { detach(); }
};
