/*
 * Gets the Direct3D 11 device behind SDL's renderer and uses DXGI to limit the frames queued ahead
 * of the display to one. Other platforms get a version that returns 0.
 */
#include "frontend/latency.h"

#include <SDL3/SDL_render.h>

#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <d3d11.h>
#include <dxgi.h>

int latency_renderer_setup(SDL_Renderer* render) {
    const char* name = render ? SDL_GetRendererName(render) : nullptr;
    if (!name || std::strcmp(name, "direct3d11") != 0) return 0;
    auto* device = static_cast<ID3D11Device*>(
        SDL_GetPointerProperty(SDL_GetRendererProperties(render), SDL_PROP_RENDERER_D3D11_DEVICE_POINTER, nullptr));
    if (!device) return 0;
    IDXGIDevice1* dxgi = nullptr;
    if (FAILED(device->QueryInterface(__uuidof(IDXGIDevice1), reinterpret_cast<void**>(&dxgi))) || !dxgi) return 0;
    const HRESULT set = dxgi->SetMaximumFrameLatency(1);
    // The DXGI interface is released whether or not the setting took. The device pointer only
    // comes from a renderer property and is not released here.
    dxgi->Release();
    return SUCCEEDED(set) ? 1 : 0;
}

#else

// Elsewhere SDL offers no such setting; vsync and the pacing keep the
// queue short.
int latency_renderer_setup(SDL_Renderer*) { return 0; }

#endif
