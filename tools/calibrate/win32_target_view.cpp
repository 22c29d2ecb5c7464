// The calibration's window painted with GDI: black, a white cross on the
// target with a ring around it, the instruction below the middle, and a red
// ring where the new calibration puts the confirming tap.
#include "target_view.h"

#include <cstdint>
#include <windows.h>

namespace calibrate {

namespace {

HWND nativeOf(os::WindowHandle window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(os::handleValue(window)));
}

// In pixels to each side of the target, so the cross spans 49.
constexpr int crossArm = 24;
constexpr int ringRadius = 12;
// How long the confirming tap's mark stays before the window goes.
constexpr DWORD markShownMs = 1500;

// Keeps the last scene and draws it whenever the system asks for a paint, so update only stores
// and invalidates.
class CQXGdiView : public CQXTargetView {
public:
    void shown(os::WindowHandle window) override {
        const HWND hwnd = nativeOf(window);
        // Foreground and focus together bring the keys, such as Escape, to this window.
        SetForegroundWindow(hwnd);
        SetFocus(hwnd);
    }

    void update(os::WindowHandle window, const CalibrationScene& scene) override {
        scene_ = scene;
        const HWND hwnd = nativeOf(window);
        // Without a window the scene is still kept, ready for a first paint.
        if (hwnd == nullptr) return;
        InvalidateRect(hwnd, nullptr, TRUE);
        if (scene.hasMark) {
            // Invalidating only marks the window for a later paint. This paints at once; otherwise
            // the sleep would hold the thread with the mark not yet drawn.
            UpdateWindow(hwnd);
            Sleep(markShownMs);
        }
    }

    bool handle(os::WindowHandle window, std::uint32_t message, os::WParam, os::LParam, os::LResult& result) override {
        if (message == WM_SETCURSOR) {
            // No arrow over the targets: a finger is what is asked for.
            SetCursor(nullptr);
            // TRUE ends the message here, so default handling does not put the arrow back.
            result = TRUE;
            return true;
        }
        if (message != WM_PAINT) return false;
        paint(nativeOf(window));
        result = 0;
        return true;
    }

private:
    void paint(HWND hwnd) {
        PAINTSTRUCT ps;
        // BeginPaint also validates the window; without it WM_PAINT would keep coming.
        const HDC dc = BeginPaint(hwnd, &ps);
        RECT window{};
        GetWindowRect(hwnd, &window);
        RECT client{};
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const HPEN white = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
        const HPEN red = CreatePen(PS_SOLID, 3, RGB(255, 64, 64));
        const HGDIOBJ oldPen = SelectObject(dc, white);
        // A hollow brush, so the rings do not fill over the cross.
        const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        if (scene_.hasTarget) {
            // Scenes are in screen pixels: target 2112 in a window at 1920 is drawn at 192. This
            // relies on a window without a border, whose client area starts at its corner.
            const int x = scene_.target.x - window.left;
            const int y = scene_.target.y - window.top;
            MoveToEx(dc, x - crossArm, y, nullptr);
            // LineTo leaves out its end point, hence the 1 that makes both arms equal.
            LineTo(dc, x + crossArm + 1, y);
            MoveToEx(dc, x, y - crossArm, nullptr);
            LineTo(dc, x, y + crossArm + 1);
            Ellipse(dc, x - ringRadius, y - ringRadius, x + ringRadius + 1, y + ringRadius + 1);
        }
        if (scene_.hasMark) {
            SelectObject(dc, red);
            const int x = scene_.mark.x - window.left;
            const int y = scene_.mark.y - window.top;
            // Radius 18 against the target's 12, so both rings show when the tap is exact.
            Ellipse(dc, x - ringRadius - 6, y - ringRadius - 6, x + ringRadius + 7, y + ringRadius + 7);
        }
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(230, 230, 230));
        RECT text = client;
        // At a height of 1080 this is 594, clear of a centre target's cross, which ends at 564.
        text.top = client.top + (client.bottom - client.top) * 55 / 100;
        text.left += 40;
        text.right -= 40;
        DrawTextW(dc, scene_.instruction.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        text.top += 48;
        DrawTextW(dc, scene_.detail.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        // The pens must be out of the device context before they are deleted.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(white);
        DeleteObject(red);
        EndPaint(hwnd, &ps);
    }

    CalibrationScene scene_;
};

}  // namespace

std::unique_ptr<CQXTargetView> makeTargetView() { return std::make_unique<CQXGdiView>(); }

}  // namespace calibrate
