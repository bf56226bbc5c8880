// The window style's skins on real windows: which controls get which skin, the
// frame's region, its caption buttons as drawn and pressed, the flat borders.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "controls/Drawing.h"
#include "controls/WindowFrame.h"
#include "controls/WindowStyle.h"
#include "support/RealInput.h"
#include "support/TestWindows.h"

namespace {

using controls::StyleChoice;
using testing_support::PumpMessages;
using testing_support::TestWindow;

// The tests take a window property named after the skin as the sign that the skin is attached.
// GetPropW gives null when the window has no property of that name.
bool Has(HWND window, const wchar_t* skin) {
    return GetPropW(window, skin) != nullptr;
}

// The pixel at (x, y) of the whole window, frame included, as the screen shows it.
COLORREF WindowPixel(HWND window, int x, int y) {
    // GetWindowDC covers borders and caption, with (0, 0) at the window's corner. A client DC
    // would start inside the border, and row 0 would miss the flat border the focus test reads.
    HDC dc = GetWindowDC(window);
    const COLORREF pixel = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return pixel;
}

// Repaints the window with its frame and children before returning: RDW_UPDATENOW delivers the
// paint messages at once, and RDW_FRAME includes the borders. Call it after a change of style or
// focus and before reading pixels.
void Paint(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testing_support::Settle();
}

// One real window with a control of each kind the skins tell apart, plus a child page holding an
// edit of its own. The tests pass the top window alone to the style functions, so whatever reaches
// the controls got there by walking down from it.
class WindowStyleTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window_.Get(), nullptr);
        HWND w = window_.Get();
        // With the client edge, as in the dialogs: an edit with a plain border draws it itself, inside.
        edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"", WS_CHILD | WS_VISIBLE, 10, 10, 140, 24, w, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        list_ = window_.AddChild(L"ListBox", WS_VISIBLE | WS_BORDER, {10, 40, 150, 90});
        push_ = window_.AddChild(L"Button", WS_VISIBLE | BS_PUSHBUTTON, {160, 10, 240, 34}, nullptr, L"Push");
        flat_ = window_.AddChild(L"Button", WS_VISIBLE | BS_PUSHBUTTON | BS_FLAT, {250, 10, 330, 34}, nullptr, L"");
        // A check box by type that is drawn like a push button. The skin test expects it to be
        // treated as a push button, unlike the plain check box below.
        pushLike_ = window_.AddChild(L"Button", WS_VISIBLE | BS_AUTOCHECKBOX | BS_PUSHLIKE, {160, 40, 240, 64});
        check_ = window_.AddChild(L"Button", WS_VISIBLE | BS_AUTOCHECKBOX, {160, 70, 240, 94}, nullptr, L"Check");
        radio_ = window_.AddChild(L"Button", WS_VISIBLE | BS_AUTORADIOBUTTON, {250, 40, 330, 64}, nullptr, L"Radio");
        group_ = window_.AddChild(L"Button", WS_VISIBLE | BS_GROUPBOX, {250, 70, 330, 120}, nullptr, L"Group");
        combo_ = window_.AddChild(L"ComboBox", WS_VISIBLE | CBS_DROPDOWNLIST, {10, 100, 150, 200});
        // The ComboBoxEx32 class exists only after the common controls have registered it, so this
        // must come before the control is created.
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_USEREX_CLASSES};
        InitCommonControlsEx(&controls);
        comboEx_ = window_.AddChild(L"ComboBoxEx32", WS_VISIBLE | CBS_DROPDOWNLIST, {10, 130, 150, 230});
        // #32770 is the system's dialog class, so the page is a dialog nested as a child, with a
        // caption-less face. Its edit is a grandchild of the window.
        page_ = window_.AddChild(L"#32770", WS_VISIBLE, {160, 130, 340, 190});
        pageEdit_ = window_.AddChild(L"Edit", WS_VISIBLE | WS_BORDER, {5, 5, 100, 29}, page_);
        ShowWindow(w, SW_SHOW);
        SetForegroundWindow(w);
        Paint(w);
    }

    TestWindow window_{TestWindow::Options{0, WS_OVERLAPPEDWINDOW, 0, {60, 60, 460, 360}}};
    HWND edit_ = nullptr, list_ = nullptr, push_ = nullptr, flat_ = nullptr, pushLike_ = nullptr, check_ = nullptr;
    HWND radio_ = nullptr, group_ = nullptr, combo_ = nullptr, comboEx_ = nullptr, page_ = nullptr, pageEdit_ = nullptr;
};

// Each choice is applied twice and removed once. If the second application piled anything on top
// of the first, a property or the region would still be there in the checks after the removal.
TEST_F(WindowStyleTest, EachControlGetsTheSkinOfItsKindAndStylingTwiceEqualsOnce) {
    struct Case {
        StyleChoice choice;
        bool frame;
        bool buttons;
        bool combos;
    };
    // Only the first choice asks for the frame. The third, without visual styles, expects skins on
    // both buttons and combo boxes; the fourth, with visual styles from before Vista, expects them
    // on the buttons only.
    const Case cases[] = {
        {{true, true, false}, true, false, false},
        {{false, true, false}, false, false, false},
        {{false, false, false}, false, true, true},
        {{false, true, true}, false, true, false},
    };
    HWND w = window_.Get();
    // A ComboBoxEx32 is a wrapper around an ordinary combo box, its child window. The skin is
    // expected on that inner control and not on the wrapper.
    HWND innerCombo = GetWindow(comboEx_, GW_CHILD);
    ASSERT_NE(innerCombo, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.choice.frame << ", visual styles " << c.choice.visualStyles
                                        << ", before Vista " << c.choice.beforeVista);
        for (int times = 0; times < 2; ++times) {
            ASSERT_TRUE(controls::ApplyWindowStyle(w, c.choice));
        }
        EXPECT_EQ(Has(w, L"TWINDOW"), c.frame);
        // GetWindowRgn returns ERROR for a window that has no region, so this comparison asks
        // whether a region is set. Frame skin and region have to come and go together.
        EXPECT_EQ(GetWindowRgn(w, CreateRectRgn(0, 0, 0, 0)) != ERROR, c.frame);
        // The edits and the list box get their skin under every choice. The page's edit shows that
        // styling goes deeper than the window's direct children.
        for (HWND edit : {edit_, list_, pageEdit_}) {
            EXPECT_TRUE(Has(edit, L"TEDIT"));
        }
        // The frame is for the top window alone, even though the page is a dialog too.
        EXPECT_FALSE(Has(page_, L"TWINDOW"));
        EXPECT_EQ(Has(push_, L"TBUTTON"), c.buttons);
        EXPECT_EQ(Has(pushLike_, L"TBUTTON"), c.buttons);
        for (HWND box : {check_, radio_, group_}) {
            EXPECT_FALSE(Has(box, L"TBUTTON"));
        }
        EXPECT_EQ(Has(combo_, L"TCOMBOBOX"), c.combos);
        EXPECT_EQ(Has(innerCombo, L"TCOMBOBOX"), c.combos);
        EXPECT_FALSE(Has(comboEx_, L"TCOMBOBOX"));
        // The controls still work under their skins.
        SetWindowTextW(edit_, L"typed");
        wchar_t text[16] = {};
        GetWindowTextW(edit_, text, 16);
        EXPECT_STREQ(text, L"typed");

        ASSERT_TRUE(controls::RemoveWindowStyle(w));
        // Every skin is looked for on every control, not just those this case put on, so nothing
        // can carry over into the next case.
        for (HWND control : {w, edit_, list_, pageEdit_, push_, pushLike_, combo_, innerCombo}) {
            for (const wchar_t* skin : {L"TWINDOW", L"TEDIT", L"TBUTTON", L"TCOMBOBOX"}) {
                EXPECT_FALSE(Has(control, skin)) << skin;
            }
        }
        EXPECT_EQ(GetWindowRgn(w, CreateRectRgn(0, 0, 0, 0)), ERROR);
    }
    // A null window is refused with false by both functions.
    EXPECT_FALSE(controls::ApplyWindowStyle(nullptr, StyleChoice{}));
    EXPECT_FALSE(controls::RemoveWindowStyle(nullptr));
}

// Checks the region at two sizes. At 400 x 300 the points (0, 0) and (399, 0) are cut away, while
// (10, 0) and both bottom corners, (0, 299) and (399, 299), belong to it.
TEST_F(WindowStyleTest, TheRegionCutsTheTopCornersAndFollowsTheSize) {
    HWND w = window_.Get();
    ASSERT_TRUE(controls::ApplyWindowStyle(w, {true, true, false}));
    for (const SIZE size : {SIZE{400, 300}, SIZE{520, 410}}) {
        // The size change reaches the window procedure before SetWindowPos returns, so the new
        // region can be read straight away without pumping messages.
        SetWindowPos(w, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        // GetWindowRgn copies the window's region into the one passed in, in coordinates relative
        // to the window's corner. The copy belongs to the test, which deletes it at the end of
        // each round.
        ASSERT_NE(GetWindowRgn(w, region), ERROR);
        EXPECT_FALSE(PtInRegion(region, 0, 0));
        EXPECT_FALSE(PtInRegion(region, size.cx - 1, 0));
        EXPECT_TRUE(PtInRegion(region, 10, 0));
        EXPECT_TRUE(PtInRegion(region, 0, size.cy - 1));
        EXPECT_TRUE(PtInRegion(region, size.cx - 1, size.cy - 1));
        // The column at size.cx is the first one outside the window. A region kept from the 400
        // wide window would fail the check of the bottom right corner at 520.
        EXPECT_FALSE(PtInRegion(region, size.cx, size.cy / 2));
        DeleteObject(region);
    }
    // A destroyed window takes its skins with it.
    HWND lone = window_.AddChild(L"Edit", WS_VISIBLE, {0, 0, 10, 10});
    // The edit was added after the first styling, so the window is styled once more to reach it.
    // This also relies on repeated styling doing no harm to what is styled already.
    ASSERT_TRUE(controls::ApplyWindowStyle(w, {true, true, false}));
    ASSERT_TRUE(Has(lone, L"TEDIT"));
    DestroyWindow(lone);
    // Removing the style must still succeed when a control that had a skin no longer exists.
    EXPECT_TRUE(controls::RemoveWindowStyle(w));
}

// The styled frame drawn into a memory bitmap of the window's size, to read its pixels back.
class FramePicture {
public:
    // Draws once, at construction, so a picture is a snapshot: after a change of state a new one
    // has to be made. The bitmap takes the size of the whole window, and its coordinates match
    // those of the caption button rectangles.
    explicit FramePicture(HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = rect.right - rect.left;
        // A negative height makes the bitmap top-down, with its first row at the top of the
        // window.
        info.bmiHeader.biHeight = -(rect.bottom - rect.top);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        drawn_ = controls::DrawWindowFrame(window, dc_);
    }
    ~FramePicture() {
        // The first object goes back into the DC before the bitmap is deleted, because GDI does
        // not delete a bitmap that is still selected. The DC goes last.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    bool Drawn() const { return drawn_; }
    COLORREF At(POINT point, int dx = 0, int dy = 0) const { return GetPixel(dc_, point.x + dx, point.y + dy); }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    bool drawn_ = false;
};

// The glyph's top-left pixel of a caption button.
POINT GlyphOrigin(HWND window, controls::CaptionButton button) {
    const RECT rect = controls::CaptionButtonRect(window, button);
    // Centres a glyph 9 wide and 8 high in the button, rounding down. In a button of 21 x 21
    // pixels it starts 6 pixels from the left and 6 from the top, since 13 / 2 gives 6.
    return {rect.left + (rect.right - rect.left - 9) / 2, rect.top + (rect.bottom - rect.top - 8) / 2};
}

TEST_F(WindowStyleTest, TheFrameDrawsItsCaptionAndButtonsInTheirLook) {
    HWND w = window_.Get();
    // Without the frame skin there is nothing to draw, and the drawing function says so.
    EXPECT_FALSE(FramePicture(w).Drawn());
    ASSERT_TRUE(controls::ApplyWindowStyle(w, {true, true, false}));
    // The expected colours are worked out from the system's grey text colour, so the checks hold
    // under other colour schemes. Hover differs from normal by a larger change of luminance.
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    const COLORREF normal = controls::ChangeLuminance(grey, -400);
    const COLORREF hover = controls::ChangeLuminance(grey, -600);
    const COLORREF mid = controls::ChangeLuminance(controls::ChangeLuminance(grey, 200), -400);
    const POINT close = GlyphOrigin(w, controls::CaptionButton::Close);
    const POINT maximise = GlyphOrigin(w, controls::CaptionButton::Maximise);
    const POINT minimise = GlyphOrigin(w, controls::CaptionButton::Minimise);
    RECT rect{};
    GetWindowRect(w, &rect);
    const int width = rect.right - rect.left;
    {
        FramePicture picture(w);
        ASSERT_TRUE(picture.Drawn());
        // Close: "DDD...DDD" on top; maximise: a dark row over a middle one; minimise: three lines.
        EXPECT_EQ(picture.At(close), normal);
        EXPECT_EQ(picture.At(close, 2), normal);
        // Column 3 is the first of the gap in "DDD...DDD", which tells the glyph from a plain bar.
        EXPECT_NE(picture.At(close, 3), normal);
        EXPECT_EQ(picture.At(maximise, 0, 1), mid);
        EXPECT_EQ(picture.At(minimise, 9, 6), normal);
        EXPECT_EQ(picture.At(minimise, 0, 7), mid);
        // The caption band goes from a lighter face down to the face; the outline's corners are round.
        const int bandBottom = GetSystemMetrics(SM_CYSIZEFRAME) + GetSystemMetrics(SM_CYCAPTION) - 1;
        // The green channel serves as the measure of brightness, so only the direction of the
        // gradient is checked and not its exact shades.
        EXPECT_GT(GetGValue(picture.At({width / 2, 3})), GetGValue(picture.At({width / 2, bandBottom})));
        EXPECT_EQ(picture.At({width / 2, 0}), grey);
        EXPECT_NE(picture.At({0, 0}), grey);
        EXPECT_EQ(picture.At({0, 10}), grey);
    }
    // The message is sent by hand with the hit-test code as wParam, so the real mouse pointer
    // plays no part in the hover look.
    SendMessageW(w, WM_NCMOUSEMOVE, HTCLOSE, 0);
    EXPECT_EQ(FramePicture(w).At(close), hover);
    // Into the client area: the hover look goes.
    SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(FramePicture(w).At(close), normal);

    // Maximised: no rounded outline and the restore glyph, whose first pixel is blank and second row dark.
    // (Without a window manager the system does not maximise: the style says so instead.)
    const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    // IsZoomed goes by the WS_MAXIMIZE bit, so setting the style is enough for code that asks it.
    SetWindowLongPtrW(w, GWL_STYLE, style | WS_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(w));
    {
        FramePicture picture(w);
        // The button's place is asked for again, since it need not be the same in a maximised
        // window.
        const POINT restore = GlyphOrigin(w, controls::CaptionButton::Maximise);
        EXPECT_EQ(picture.At(restore, 0, 1), normal);
        EXPECT_NE(picture.At({width / 2, 0}), grey);
    }
    SetWindowLongPtrW(w, GWL_STYLE, style);
}

// The press is held inside the window's own handling until the button is
// released, so the mouse messages it sees are queued before it starts.
TEST_F(WindowStyleTest, PressingCloseClosesOnlyWhenReleasedOverIt) {
    HWND w = window_.Get();
    ASSERT_TRUE(controls::ApplyWindowStyle(w, {true, true, false}));
    const RECT button = controls::CaptionButtonRect(w, controls::CaptionButton::Close);
    RECT windowRect{};
    GetWindowRect(w, &windowRect);
    // Screen position of the client area's corner, subtracted to turn screen points into client
    // points. With a window top of 60, a button centre 12 below it and a client area starting at
    // 90, y becomes 60 + 12 - 90 = -18.
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    // The button's centre and a point off it, in client coordinates (above the client area: negative).
    const LPARAM on = MAKELPARAM(windowRect.left + (button.left + button.right) / 2 - origin.x,
                                 windowRect.top + (button.top + button.bottom) / 2 - origin.y);
    const LPARAM off = MAKELPARAM(100, 100);
    // The same centre in screen coordinates, which non-client mouse messages carry, while the
    // moves and releases posted below carry client coordinates.
    const POINT screen{windowRect.left + (button.left + button.right) / 2,
                       windowRect.top + (button.top + button.bottom) / 2};

    // Both messages must be in the queue first: the SendMessageW below comes back only after the
    // press has ended, and nothing else would supply the release. Let go at (100, 100) in the
    // client area, the press must not close the window.
    PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, off);
    PostMessageW(w, WM_LBUTTONUP, 0, off);
    SendMessageW(w, WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(screen.x, screen.y));
    PumpMessages();
    ASSERT_TRUE(IsWindow(w));
    // The mouse capture taken for the press must be given up also when the press comes to nothing.
    EXPECT_EQ(GetCapture(), nullptr);

    // The pointer leaves the button and comes back before the release. Only the place of the
    // release counts, so this time the window closes.
    PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, off);
    PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, on);
    PostMessageW(w, WM_LBUTTONUP, 0, on);
    SendMessageW(w, WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(screen.x, screen.y));
    PumpMessages();
    EXPECT_FALSE(IsWindow(w));
}

// Reads the top border row of both controls, a few pixels in from the corner. Moving the focus has
// to change two borders: the control that gains it turns blue, and the one that loses it returns
// to grey.
TEST_F(WindowStyleTest, FlatBordersMarkTheFocusedControl) {
    HWND w = window_.Get();
    ASSERT_TRUE(controls::ApplyWindowStyle(w, {false, true, false}));
    SetFocus(edit_);
    Paint(w);
    EXPECT_EQ(WindowPixel(edit_, 5, 0), RGB(61, 123, 173));
    EXPECT_EQ(WindowPixel(list_, 5, 0), GetSysColor(COLOR_GRAYTEXT));
    SetFocus(list_);
    Paint(w);
    EXPECT_EQ(WindowPixel(edit_, 5, 0), GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(WindowPixel(list_, 5, 0), RGB(61, 123, 173));
}

TEST_F(WindowStyleTest, WithoutVisualStylesPushButtonsAreDrawnAsTheProgramsButtons) {
    HWND w = window_.Get();
    ASSERT_TRUE(controls::ApplyWindowStyle(w, {false, false, false}));
    Paint(w);
    RECT client{};
    GetClientRect(push_, &client);
    const controls::ButtonColours colours = controls::ComputeButtonColours(
        GetSysColor(COLOR_BTNFACE), false, false, false, false, true, controls::DefaultColour, controls::DefaultColour);
    // Row 1 lies just inside the outer frame, and the middle of the button keeps clear of its
    // corners.
    EXPECT_EQ(testing_support::ScreenPixel(push_, client.right / 2, 1), colours.innerFrame);
    // The upper half's gradient starts at the lightest colour.
    const COLORREF top = testing_support::ScreenPixel(push_, 3, 2);
    // The pixel read is near the gradient's start but not exactly on it, so it only has to lie
    // between the first two colours.
    EXPECT_LE(GetGValue(top), GetGValue(colours.c0));
    EXPECT_GE(GetGValue(top), GetGValue(colours.c1));
    // A flat button nobody points at lies flat on the window colour.
    EXPECT_EQ(testing_support::ScreenPixel(flat_, client.right / 2, client.bottom / 2), GetSysColor(COLOR_WINDOW));
}

} // namespace
