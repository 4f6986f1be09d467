#include "capture/SimulatedCamera.h"

#include <stdexcept>

#include "settings/MainThreadInvoker.h"

CSimulatedCamera::CSimulatedCamera(std::function<void(std::function<void()>)> defer) : Defer(std::move(defer))
{
    if (!Defer) {
        Defer = [](std::function<void()> call) { GetMainThreadInvoker().Post(std::move(call)); };
    }
}

CSimulatedCamera::~CSimulatedCamera() { *Alive = false; }

std::vector<std::uint8_t> CSimulatedCamera::MakeFrame(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            const bool marker = x < width / 8 && y < height / 8;
            p[0] = marker ? 255 : 0x40;
            p[1] = marker ? 255 : static_cast<std::uint8_t>(height > 1 ? y * 255u / (height - 1) : 0);
            p[2] = marker ? 255 : static_cast<std::uint8_t>(width > 1 ? x * 255u / (width - 1) : 0);
        }
    }
    return pixels;
}

bool CSimulatedCamera::RegisterMessageHandler(void* window)
{
    if (!Registers || !window) {
        return false;
    }
    Window = window;
    return true;
}

bool CSimulatedCamera::UnregisterMessageHandler(void* window)
{
    if (!Window || window != Window) {
        return false;
    }
    Window = nullptr;
    return true;
}

bool CSimulatedCamera::StartCapture()
{
    if (!Starts || !Window) {
        return false;
    }
    Capturing = true;
    Post(IOCAM_FORM_OPEN);
    Post(IOCAM_PREVIEW_ON);
    if (PressButtonOnStart) {
        PressButton();
    }
    return true;
}

bool CSimulatedCamera::EndCapture()
{
    if (!Ends) {
        return false;
    }
    if (Capturing) {
        Post(IOCAM_PREVIEW_OFF);
        Post(IOCAM_FORM_CLOSE);
    }
    Capturing = false;
    return true;
}

bool CSimulatedCamera::RequestImage()
{
    if (RequestThrows) {
        throw std::runtime_error("camera in an unknown state");
    }
    if (RequestRefused || !Capturing) {
        return false;
    }
    ++Requests;
    auto frame = std::make_unique<CameraFrame>();
    frame->Width = Width;
    frame->Height = Height;
    frame->Pixels = MakeFrame(Width, Height);
    Frozen = std::move(frame);
    Post(IOCAM_NEW_IMAGE);
    return true;
}

bool CSimulatedCamera::GetImage(CameraFrame& frame)
{
    if (!Frozen) {
        return false;
    }
    frame = std::move(*Frozen);
    Frozen.reset();
    return true;
}

bool CSimulatedCamera::GetLastError(CameraError& error)
{
    error = LastError;
    return true;
}

bool CSimulatedCamera::StartButtonPolling()
{
    Polling = PedalOpens;
    return PedalOpens;
}

void CSimulatedCamera::StopButtonPolling() { Polling = false; }

void CSimulatedCamera::PressButton()
{
    std::weak_ptr<bool> alive = Alive;
    Defer([this, alive] {
        if (auto token = alive.lock(); token && *token && OnButton) {
            OnButton();
        }
    });
}

void CSimulatedCamera::Post(std::uint32_t message, std::int32_t wParam, std::int32_t lParam)
{
    std::weak_ptr<bool> alive = Alive;
    Defer([this, alive, message, wParam, lParam] {
        if (auto token = alive.lock(); token && *token && Window && OnMessage) {
            OnMessage(message, wParam, lParam);
        }
    });
}
