/*
 * Shows a one-cell strip beside the cursor for a piece of text, widens it under the mouse, and
 * runs the action of the cell that is clicked. CellCount and CellAt turn the bits of the
 * popupIcons setting into a row of cells, and sizing, painting, tooltips and clicks all go through
 * them, so they agree on which cell does what. Each ShowIcons replaces the stored text, and a
 * completed click hands it to the popup or the request queue before the window is destroyed.
 * Painting also records whether listening was available, and the click handler relies on that.
 */
#include "windows/icons/WindowPopupIcons.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "audio/AudioPlayer.h"
#include "controls/Drawing.h"
#include "controls/OffscreenDC.h"
#include "languages/Languages.h"
#include "locale/Locale.h"
#include "resource.h"
#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "ui/ControlHelpers.h"
#include "ui/Images.h"
#include "utils/UniqueHandle.h"
#include "utils/WindowHelpers.h"
#include "windows/popup/PopupColours.h"
#include "worker/tasks/TaskWebSearch.h"

namespace windows {
namespace {

// At 96 dots per inch and scaled on use; in a 22-pixel cell it leaves 3 pixels on each side.
constexpr int kIconSize = 16;
// The hovered cell's mark stands this far inside the cell.
constexpr int kHoverInset = 1;
// The hovered cell's mark: the system's selection colour over the back colour, in percent, as a
// toolbar marks its hot button.
constexpr int kHoverFill = 25;
constexpr int kHoverOutline = 60;

// Blends each 8-bit channel separately. The percentage must stay within 0 to 100 to keep a channel
// in its byte: back 255, over 0 at 25 percent gives 19125 / 100 = 191.
COLORREF Mix(COLORREF back, COLORREF over, int percent) {
    const auto channel = [&](int shift) {
        const int a = (back >> shift) & 0xFF;
        const int b = (over >> shift) & 0xFF;
        return static_cast<COLORREF>((a * (100 - percent) + b * percent) / 100) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}
// A strip in front of this browser goes above and left of the cursor, clear of its own selection bubble.
constexpr int kOperaLeft = 56;
constexpr int kOperaUp = 48;

bool CurrentServiceCanListen() {
    const services::ITranslateService* service = services::GetServicesFactory().CurrentService();
    return service != nullptr && service->HasCapability(services::CapabilityPlayText);
}

bool AudioPlaying() {
    audio::AudioPlayer* player = audio::GetAudioPlayer();
    return player != nullptr && player->IsAudioPlaying();
}

} // namespace

WindowPopupIcons::~WindowPopupIcons() {
    Destroy();
}

// The translate cell is there whatever the setting; bits other than the three listed add nothing.
int WindowPopupIcons::CellCount(int popupIcons) {
    int count = 1;
    for (int bit : {kWebSearchBit, kListenBit, kCopyBit}) {
        count += (popupIcons & bit) != 0 ? 1 : 0;
    }
    return count;
}

// Counts only the cells whose bit is set, so a missing icon leaves no gap. With the setting at 10
// (web search and copy), index 1 is WebSearch, index 2 is Copy and index 3 is None.
WindowPopupIcons::Cell WindowPopupIcons::CellAt(int index, int popupIcons) {
    if (index == 0) {
        return Cell::Translate;
    }
    int cell = 0;
    // This order is the left-to-right order on screen.
    const std::pair<int, Cell> optional[] = {
        {kWebSearchBit, Cell::WebSearch}, {kListenBit, Cell::Listen}, {kCopyBit, Cell::Copy}};
    for (const auto& [bit, action] : optional) {
        // The bit is tested first, so the counter does not move for an action that is switched
        // off.
        if ((popupIcons & bit) != 0 && ++cell == index) {
            return action;
        }
    }
    return Cell::None;
}

void WindowPopupIcons::ShowIcons(HWND owner, const std::wstring& text) {
    // An existing window is reused; the text is replaced only once there is a window to show it
    // for.
    if (!Exists() && !CreatePopupWindow(owner, WS_EX_NOACTIVATE)) {
        return;
    }
    text_ = text;
    POINT point{};
    CursorAnchor(point, false);
    std::wstring foregroundClass;
    // The strip is created not to activate, so the foreground window is still the program the user
    // works in.
    if (utils::WindowClassName(GetForegroundWindow(), foregroundClass) && foregroundClass == L"OperaWindowClass") {
        point.x -= Scaled(kOperaLeft);
        point.y -= Scaled(kOperaUp);
    }
    ShowAt(&point);
}

void WindowPopupIcons::Hide() {
    Destroy();
}

void WindowPopupIcons::Resize(int cells) const {
    // The top left corner stays put, so the strip grows and shrinks at its right edge.
    SetWindowPos(Handle(), nullptr, 0, 0, Scaled(kCell) * cells, Scaled(kCell),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(Handle(), nullptr, FALSE);
}

void WindowPopupIcons::OnHoverBegin() {
    Resize(CellCount(settings::GetSettings().popupIcons));
}

void WindowPopupIcons::OnHoverEnd() {
    // Cleared before the repaint that Resize asks for, so the logo is not drawn with a hover mark.
    hotCell_ = -1;
    Resize(1);
}

UINT WindowPopupIcons::TooltipText(Cell cell) {
    switch (cell) {
    case Cell::Translate:
        return IDS_TIP_STRIP_TRANSLATE;
    case Cell::WebSearch:
        return IDS_TIP_STRIP_WEB_SEARCH;
    case Cell::Listen:
        return IDS_TIP_LISTEN;
    case Cell::Copy:
        return IDS_TIP_STRIP_COPY;
    case Cell::None:
        break;
    }
    return 0;
}

void WindowPopupIcons::CreateTooltips() {
    tooltip_ = ui::CreateAlwaysTooltip(Handle(), 400);
    if (tooltip_ == nullptr) {
        return;
    }
    const int icons = settings::GetSettings().popupIcons;
    const int cell = Scaled(kCell);
    // Tools are added for the full width although the window starts one cell wide; those further
    // right lie outside it until it widens.
    for (int index = 0; index < CellCount(icons); ++index) {
        std::wstring text = locale::GetString(TooltipText(CellAt(index, icons)));
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        // The tooltip subclasses the strip and sees its mouse messages itself, so nothing here has
        // to relay them.
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = Handle();
        tool.uId = static_cast<UINT_PTR>(index);
        tool.rect = RECT{index * cell, 0, (index + 1) * cell, cell};
        tool.lpszText = text.data();
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void WindowPopupIcons::OnMouseMove(int x) {
    RECT client{};
    GetClientRect(Handle(), &client);
    // One cell is the logo waiting to be hovered; the cells of a widened strip are buttons.
    const int cell = Scaled(kCell);
    // The width alone tells whether the strip is widened. With 22-pixel cells and a width of 66, x
    // = 50 gives cell 2; at a width of 22 the result is -1.
    const int hot = client.right > cell && x >= 0 && x < client.right ? x / cell : -1;
    if (hot != hotCell_) {
        hotCell_ = hot;
        InvalidateRect(Handle(), nullptr, FALSE);
    }
}

void WindowPopupIcons::Paint(HDC target) {
    RECT client{};
    GetClientRect(Handle(), &client);
    controls::OffscreenDC offscreen;
    if (!offscreen.Begin(target, &client)) {
        return;
    }
    HDC dc = offscreen.Get();
    const PopupColours& colours = GetPopupColours();
    // The whole client area is filled, which is why neither erasing nor invalidating with an erase
    // is needed.
    controls::FillSolid(dc, client, colours.back);
    const int cell = Scaled(kCell);
    const int iconSize = Scaled(kIconSize);
    const auto cellRect = [&](int index) { return RECT{index * cell, 0, (index + 1) * cell, cell}; };
    const auto drawCell = [&](int index, HICON icon, bool enabled) {
        // A disabled cell, or one without an icon, gets no mark, so it does not look clickable.
        if (index == hotCell_ && enabled && icon != nullptr) {
            RECT mark = cellRect(index);
            InflateRect(&mark, -Scaled(kHoverInset), -Scaled(kHoverInset));
            const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
            const utils::UniqueBrush brush(CreateSolidBrush(Mix(colours.back, highlight, kHoverFill)));
            const utils::ScopedSelectObject selected(dc, brush.Get());
            controls::DrawRoundOutline(mark, dc, Mix(colours.back, highlight, kHoverOutline));
        }
        controls::DrawIconCentred(cellRect(index), dc, icon, enabled);
    };
    drawCell(0, ui::LoadIconImage(IDI_STRIP_LOGO, iconSize), true);
    if (client.right > cell) {
        const int icons = settings::GetSettings().popupIcons;
        for (int index = 1; index < CellCount(icons); ++index) {
            HICON icon = nullptr;
            bool enabled = true;
            switch (CellAt(index, icons)) {
            case Cell::WebSearch:
                if (services::GetServicesFactory().FindService(tasks::TaskWebSearch::kWebSearchServiceId) != nullptr) {
                    icon = ui::LoadIconImage(IDI_STRIP_SEARCH, iconSize);
                }
                break;
            case Cell::Listen:
                icon = ui::LoadIconImage(AudioPlaying() ? IDI_STRIP_LISTEN_STOP : IDI_STRIP_LISTEN, iconSize);
                enabled = CurrentServiceCanListen();
                // Kept for OnClick, so that a click follows what the user saw rather than a
                // service chosen since.
                listenEnabled_ = enabled;
                break;
            case Cell::Copy:
                icon = ui::LoadIconImage(IDI_STRIP_COPY, iconSize);
                break;
            default:
                break;
            }
            drawCell(index, icon, enabled);
        }
    }
    // Drawn last, so that no cell covers the frame.
    controls::FrameWithColour(dc, client, colours.frame);
    offscreen.End();
}

void WindowPopupIcons::OnClick(int x) {
    // Division truncates towards zero: x = -5 would give cell 0 and count as a click on Translate.
    if (x < 0) {
        return;
    }
    const Cell cell = CellAt(x / Scaled(kCell), settings::GetSettings().popupIcons);
    if (cell == Cell::Listen && !listenEnabled_) {
        // A service that cannot speak: the strip stays.
        return;
    }
    switch (cell) {
    case Cell::Translate: {
        // Where the strip stands: its normal position, whatever its width now.
        RECT window{};
        GetWindowRect(Handle(), &window);
        popup_.Translate(text_, worker::Placement::AtPoint, POINT{window.left, window.top});
        break;
    }
    case Cell::WebSearch:
        popup_.WebSearch(worker::TextSource::Given, text_);
        break;
    case Cell::Listen:
        // While audio plays the cell is a stop button: a click that stopped something does not
        // start speech as well.
        if (audio::AudioPlayer* player = audio::GetAudioPlayer(); player != nullptr && player->StopAudioIfPlaying()) {
            break;
        }
        popup_.Listen(text_, languages::kLanguageAuto);
        break;
    case Cell::Copy:
        // With a request already under way nothing is submitted, but the strip still closes.
        if (requests_.IsIdle()) {
            static_cast<void>(requests_.Submit(
                worker::MakeRequest(worker::Action::CopyText, worker::TextSource::Given, text_), nullptr));
        }
        break;
    case Cell::None:
        break;
    }
    // Comes last because the actions above need the window's position and its text.
    Hide();
}

void WindowPopupIcons::OnAudioStarted() {
    // A repaint is enough, since Paint asks the player for its state and picks the start or stop
    // icon; hence stopping shares this path.
    if (Exists() && IsWindowVisible(Handle())) {
        InvalidateRect(Handle(), nullptr, FALSE);
    }
}

void WindowPopupIcons::OnAudioStopped() {
    OnAudioStarted();
}

void WindowPopupIcons::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_CREATE:
        SetWindowPos(Handle(), nullptr, 0, 0, Scaled(kCell), Scaled(kCell), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (audio::AudioPlayer* player = audio::GetAudioPlayer()) {
            player->AddObserver(this);
        }
        CreateTooltips();
        handled = true;
        return;
    case WM_DESTROY:
        // Undoes the registration made in WM_CREATE, so the player keeps no observer whose window
        // is gone.
        if (audio::AudioPlayer* player = audio::GetAudioPlayer()) {
            player->RemoveObserver(this);
        }
        if (tooltip_ != nullptr) {
            DestroyWindow(tooltip_);
            tooltip_ = nullptr;
        }
        // The object outlives its window, so the next strip must not inherit a marked cell.
        hotCell_ = -1;
        break;
    case WM_MOUSEMOVE:
        // The coordinate is signed; without the cast a position left of the window would read as a
        // large positive one.
        OnMouseMove(static_cast<short>(LOWORD(lParam)));
        break;
    case WM_MOUSEACTIVATE:
        // Clicks leave the focus with the program the text was selected in.
        result = MA_NOACTIVATE;
        handled = true;
        return;
    case WM_LBUTTONUP:
        OnClick(static_cast<short>(LOWORD(lParam)));
        handled = true;
        return;
    case WM_ERASEBKGND:
        result = 1;
        handled = true;
        return;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(Handle(), &paint);
        Paint(dc);
        EndPaint(Handle(), &paint);
        handled = true;
        return;
    }
    default:
        break;
    }
    WindowPopupBase::ProcessMessage(message, wParam, lParam, result, handled);
}

} // namespace windows
