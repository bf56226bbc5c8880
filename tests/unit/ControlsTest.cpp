/*
 * Checks drawing helpers and three controls by the pixels and state they leave behind. The drawing
 * tests that need a surface paint into a Canvas, a memory bitmap that starts white, and read
 * single pixels back. The control tests open a real popup window through Harness, let its messages
 * settle and then compare control state, window positions, screen pixels or the counts kept by
 * Parent. Those driven by the mouse move the real pointer, so they first put it somewhere known
 * and check only after the input has been handled.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "controls/Drawing.h"
#include "controls/HSplitterCtrl.h"
#include "controls/IconButtonCtrl.h"
#include "controls/OffscreenDC.h"
#include "controls/StaticCtrl.h"
#include "resource.h"
#include "support/RealInput.h"
#include "support/TestWindows.h"
#include "ui/Images.h"
#include "ui/WindowImpl.h"

namespace {

using namespace controls;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A 32-bit memory bitmap to draw into and read back.
class Canvas {
public:
    Canvas(int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, width, height};
        FillSolid(dc_, all, kWhite);
    }
    ~Canvas() {
        // DeleteObject does not delete a bitmap that is still selected into a device context, so
        // the old one goes back first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Get() const { return dc_; }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// A square icon of one colour, fully opaque.
HICON SolidIcon(int side, COLORREF colour) {
    HDC screen = GetDC(nullptr);
    // Made from the screen's context, since a new memory context holds a monochrome bitmap and a
    // bitmap compatible with it would have no colour.
    HBITMAP image = CreateCompatibleBitmap(screen, side, side);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, image);
    RECT all{0, 0, side, side};
    FillSolid(dc, all, colour);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // Mask rows are padded to 16 bits, and side * 2 adds two spare bytes for each row to cover
    // that. Side 32 gives 128 + 64 = 192 bytes, of which 128 are read. Zero bits in the mask make
    // the icon opaque.
    std::vector<BYTE> zeros(static_cast<size_t>(side * side / 8 + side * 2), 0);
    HBITMAP mask = CreateBitmap(side, side, 1, 1, zeros.data());
    ICONINFO info{TRUE, 0, 0, mask, image};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they can go at once; the caller has to destroy
    // the returned icon.
    DeleteObject(mask);
    DeleteObject(image);
    return icon;
}

int Brightness(COLORREF c) {
    return GetRValue(c) + GetGValue(c) + GetBValue(c);
}

TEST(DrawingTest, TwoPartGradientGivesAnOddFirstHalfOnePixelLess) {
    struct Case {
        RECT rect;
        bool horizontal;
        int lastFirst; // the last row (or column) of the first half
    };
    const Case cases[] = {
        {{0, 0, 4, 5}, false, 1},  // height 5: rows 0-1 and 2-4
        {{0, 3, 4, 10}, false, 5}, // height 7 from row 3: rows 3-5 and 6-9
        {{0, 0, 5, 4}, true, 1},   // width 5: columns 0-1 and 2-4
        {{0, 0, 4, 4}, false, 1},  // even: 2 and 2
    };
    for (const Case& c : cases) {
        Canvas canvas(12, 12);
        // Each half runs between two equal colours and so is flat, which makes the split show as a
        // sharp change from red to blue.
        FillTwoPartGradient(c.rect, canvas.Get(), kRed, kRed, kBlue, kBlue, c.horizontal);
        const int first = c.horizontal ? c.rect.left : c.rect.top;
        const int end = c.horizontal ? c.rect.right : c.rect.bottom;
        for (int i = first; i < end; ++i) {
            const COLORREF pixel = c.horizontal ? canvas.At(i, c.rect.top) : canvas.At(c.rect.left, i);
            EXPECT_EQ(pixel, i <= c.lastFirst ? kRed : kBlue) << "line " << i << " of case ending " << end;
        }
    }
}

TEST(DrawingTest, GradientRunsInItsDirection) {
    Canvas canvas(16, 16);
    FillGradient({0, 0, 16, 16}, RGB(0, 0, 0), kWhite, canvas.Get(), false);
    EXPECT_LT(Brightness(canvas.At(3, 0)), Brightness(canvas.At(3, 15)));
    EXPECT_EQ(canvas.At(0, 8), canvas.At(15, 8)) << "top to bottom: a row is one colour";
    FillGradient({0, 0, 16, 16}, RGB(0, 0, 0), kWhite, canvas.Get(), true);
    EXPECT_LT(Brightness(canvas.At(0, 3)), Brightness(canvas.At(15, 3)));
    EXPECT_EQ(canvas.At(8, 0), canvas.At(8, 15));
}

TEST(DrawingTest, IconIsCentredInLargeRectanglesAndStretchedInSmallOnes) {
    HICON icon = SolidIcon(32, kRed);
    ASSERT_NE(icon, nullptr);
    struct Case {
        RECT rect;
        RECT expected; // where the icon lands
    };
    // In the second row the rectangle is 21 by 21, which leaves 5 spare pixels beside the 16-pixel
    // square; 5 / 2 = 2 puts its left at 7 and its top at 4. Width and height both have to reach
    // 16 for centring, otherwise the icon fills the rectangle.
    const Case cases[] = {
        {{0, 0, 40, 40}, {12, 12, 28, 28}}, // a 16 x 16 square in the middle
        {{5, 2, 26, 23}, {7, 4, 23, 20}},   // odd spare pixels: integer halves
        {{0, 0, 16, 16}, {0, 0, 16, 16}},   // exactly 16: the rectangle itself
        {{2, 2, 12, 10}, {2, 2, 12, 10}},   // smaller: stretched down to it
        {{0, 0, 40, 12}, {0, 0, 40, 12}},   // wider but not higher: stretched to it
    };
    for (const Case& c : cases) {
        Canvas canvas(48, 48);
        // The expected squares are worked out for a side of 16, so at another display scaling the
        // rows would fail for the wrong reason.
        ASSERT_EQ(IconSquareSide(canvas.Get()), 16) << "the test display runs at 96 dots per inch";
        EXPECT_EQ(DrawIconCentred(c.rect, canvas.Get(), icon, true), c.expected.right);
        const RECT& e = c.expected;
        EXPECT_EQ(canvas.At(e.left, e.top), kRed) << e.left << "," << e.top;
        EXPECT_EQ(canvas.At(e.right - 1, e.bottom - 1), kRed) << e.right << "," << e.bottom;
        if (e.left > 0) {
            EXPECT_EQ(canvas.At(e.left - 1, e.top), kWhite);
        }
        EXPECT_EQ(canvas.At(e.right, e.bottom - 1), kWhite);
        EXPECT_EQ(canvas.At(e.left, e.bottom), kWhite);
    }

    Canvas disabled(40, 40);
    EXPECT_EQ(DrawIconCentred({0, 0, 40, 40}, disabled.Get(), icon, false), 28);
    EXPECT_NE(disabled.At(20, 20), kRed) << "the disabled look is not the icon's colour";
    EXPECT_EQ(disabled.At(5, 5), kWhite);

    Canvas none(20, 20);
    EXPECT_EQ(DrawIconCentred({3, 0, 20, 20}, none.Get(), nullptr, true), 3);
    EXPECT_EQ(none.At(10, 10), kWhite);
    DestroyIcon(icon);
}

// The three channels count by their sum: 624 is the last value that is not bright, and 255 + 255 +
// 115 = 625 is just past it.
TEST(DrawingTest, BrightColourBoundary) {
    struct Case {
        COLORREF colour;
        bool bright;
    };
    const Case cases[] = {
        {RGB(208, 208, 208), false}, // 624 exactly
        {RGB(209, 208, 208), true},  // 625
        {RGB(255, 255, 114), false}, // 624 in another mix
        {RGB(255, 255, 115), true},  {RGB(0, 0, 0), false}, {kWhite, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBrightColour(c.colour), c.bright) << std::hex << c.colour;
    }
}

// The flags after the face mean, in order, hovered, checked, pushed, focused and enabled. The two
// colours at the end set the text and the outline, with DefaultColour leaving the choice to the
// function. Swapping two neighbouring flags still compiles, so their order needs care.
TEST(DrawingTest, ButtonColoursForBrightAndDarkFaces) {
    const COLORREF bright = RGB(240, 240, 240);
    const COLORREF dark = RGB(40, 60, 90);
    for (COLORREF face : {bright, dark}) {
        const ButtonColours plain =
            ComputeButtonColours(face, false, false, false, false, true, DefaultColour, DefaultColour);
        EXPECT_EQ(plain.c0, face);
        // The first step may be flat, but the two later ones have to get strictly darker.
        EXPECT_GE(Brightness(plain.c0), Brightness(plain.c1));
        EXPECT_GT(Brightness(plain.c1), Brightness(plain.c2));
        EXPECT_GT(Brightness(plain.c2), Brightness(plain.c3));
        EXPECT_EQ(plain.outline, GetSysColor(COLOR_GRAYTEXT));
        EXPECT_EQ(plain.innerFrame, RGB(240, 240, 240));
        EXPECT_EQ(plain.text, GetSysColor(COLOR_BTNTEXT));

        const ButtonColours checked =
            ComputeButtonColours(face, true, true, false, false, true, RGB(1, 2, 3), RGB(9, 9, 9));
        EXPECT_LT(Brightness(checked.c0), Brightness(face)) << "checked is darker, hover or not";
        EXPECT_EQ(checked.text, RGB(1, 2, 3));
        EXPECT_EQ(checked.outline, RGB(9, 9, 9));

        const ButtonColours pushed =
            ComputeButtonColours(face, false, false, true, false, true, DefaultColour, DefaultColour);
        EXPECT_LT(Brightness(pushed.c0), Brightness(face));
        EXPECT_LT(Brightness(pushed.innerFrame), Brightness(RGB(240, 240, 240)));

        const ButtonColours focused =
            ComputeButtonColours(face, false, false, false, true, true, DefaultColour, DefaultColour);
        EXPECT_EQ(focused.outline, RGB(60, 127, 177));
        EXPECT_EQ(focused.innerFrame, RGB(214, 214, 239));

        // Hovered and focused are set and both colours are given, yet being disabled overrides the
        // text colour and the focused inner frame.
        const ButtonColours disabled =
            ComputeButtonColours(face, true, false, false, true, false, RGB(1, 2, 3), RGB(9, 9, 9));
        EXPECT_EQ(disabled.text, GetSysColor(COLOR_GRAYTEXT));
        EXPECT_EQ(disabled.innerFrame, RGB(252, 252, 252));
        EXPECT_GT(Brightness(disabled.outline), Brightness(disabled.text));
    }
    // Hovering darkens a bright face and lightens a dark one.
    const ButtonColours hoverBright =
        ComputeButtonColours(bright, true, false, false, false, true, DefaultColour, DefaultColour);
    EXPECT_LT(Brightness(hoverBright.c0), Brightness(bright));
    EXPECT_EQ(hoverBright.outline, RGB(60, 127, 177));
    EXPECT_EQ(hoverBright.innerFrame, RGB(240, 240, 240)) << "hovered and focused: the plain inner frame";
    const ButtonColours hoverDark =
        ComputeButtonColours(dark, true, false, false, false, true, DefaultColour, DefaultColour);
    EXPECT_GT(Brightness(hoverDark.c0), Brightness(dark));

    const ButtonColours system =
        ComputeButtonColours(DefaultColour, false, false, false, false, true, DefaultColour, DefaultColour);
    EXPECT_EQ(system.c0, GetSysColor(COLOR_BTNFACE));
}

TEST(DrawingTest, OffscreenDrawingReachesTheTargetOnlyAtTheEnd) {
    Canvas target(30, 30);
    OffscreenDC buffer;
    const RECT area{10, 10, 20, 20};
    ASSERT_TRUE(buffer.Begin(target.Get(), &area));
    FillSolid(buffer.Get(), {0, 0, 30, 30}, kRed); // in the target's coordinates, clipped to the area
    FillSolid(buffer.Get(), {15, 15, 20, 20}, kBlue);
    EXPECT_EQ(target.At(15, 15), kWhite);
    buffer.End();
    EXPECT_EQ(target.At(10, 10), kRed);
    EXPECT_EQ(target.At(16, 16), kBlue);
    // (9, 9) and (20, 20) lie just outside the area, whose right and bottom edges are exclusive.
    EXPECT_EQ(target.At(9, 9), kWhite);
    EXPECT_EQ(target.At(20, 20), kWhite);
    buffer.End(); // a second end does nothing
    EXPECT_EQ(buffer.Get(), nullptr);

    const RECT empty{5, 5, 5, 9};
    EXPECT_FALSE(buffer.Begin(target.Get(), &empty));
}

// ---- controls in a real window ----

// The parent of the controls: counts what they tell it.
class Parent : public ui::WindowImpl {
public:
    // Only counts, and leaves the result and the last flag as they came. The id in the low word of
    // wParam is not checked, so a click from any child adds to clicks.
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM, LRESULT&, bool&) override {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            ++clicks;
        } else if (message == UWM_SPLITTER_MOVED) {
            ++moved;
        } else if (message == UWM_SPLITTER_RELEASED) {
            ++released;
        }
    }
    int clicks = 0;
    int moved = 0;
    int released = 0;
};

struct Harness {
    Harness() : window(Options()) {
        EXPECT_TRUE(parent.Attach(window.Get()));
        ShowWindow(window.Get(), SW_SHOWNOACTIVATE);
        UpdateWindow(window.Get());
        testing_support::PumpMessages();
    }
    // The body runs before the members are destroyed, so parent lets go of the window while it
    // still exists.
    ~Harness() { parent.Detach(); }
    static testing_support::TestWindow::Options Options() {
        testing_support::TestWindow::Options options;
        options.style = WS_POPUP | WS_CLIPCHILDREN;
        options.rect = {100, 100, 400, 400};
        return options;
    }
    testing_support::TestWindow window;
    Parent parent;
};

using testing_support::MouseButton;
using testing_support::MouseTo;
using testing_support::ScreenPixel;
using testing_support::Settle;
using testing_support::SettleUntil;

TEST(IconButtonCtrlTest, HoverPressAndClickFromTheMouse) {
    Harness harness;
    IconButtonCtrl button;
    ASSERT_TRUE(button.Create(harness.window.Get(), {20, 20, 60, 60}));
    const COLORREF face = RGB(250, 250, 250);
    button.SetFaceColour(face);
    button.SetIcon(ui::LoadIconImage(IDI_CLOSE, 16));
    HWND hwnd = button.Handle();
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_ICON, BS_ICON);
    MouseTo(harness.window.Get(), 200, 200);
    Settle();
    EXPECT_EQ(ScreenPixel(hwnd, 2, 2), face);
    EXPECT_NE(ScreenPixel(hwnd, 20, 20), face) << "the icon is drawn in the middle";

    // The rows form one sequence: each starts from the state the row before left, and clicks is
    // the running total.
    struct Step {
        const char* what;
        int x, y;   // in the parent; -1: the mouse stays
        int button; // 1 down, 0 up, -1 nothing
        bool hovered, pressed;
        int clicks;
    };
    // While the button is held it stays hovered and pressed even with the pointer at (200, 200).
    // Only a release over it clicks, so the total goes to 1 at the first release and stays there
    // after the one outside.
    const Step steps[] = {
        {"onto", 40, 40, -1, true, false, 0},
        {"press", -1, -1, 1, true, true, 0},
        {"release", -1, -1, 0, true, false, 1},
        {"press again", -1, -1, 1, true, true, 1},
        {"drag off while pressed", 200, 200, -1, true, true, 1},
        {"release outside", -1, -1, 0, false, false, 1},
        {"back onto", 30, 30, -1, true, false, 1},
        {"away", 200, 200, -1, false, false, 1},
    };
    for (const Step& step : steps) {
        if (step.x >= 0) {
            MouseTo(harness.window.Get(), step.x, step.y);
        }
        if (step.button >= 0) {
            MouseButton(step.button == 1);
        }
        // Mouse input arrives through the message queue, so the loop waits for the state itself;
        // the expectations then name the step that differs.
        SettleUntil([&] { return button.IsHovered() == step.hovered && button.IsPressed() == step.pressed; });
        EXPECT_EQ(button.IsHovered(), step.hovered) << step.what;
        EXPECT_EQ(button.IsPressed(), step.pressed) << step.what;
        EXPECT_EQ(harness.parent.clicks, step.clicks) << step.what;
        // The pixel is compared when the pointer stays put or lands on the button; "drag off while
        // pressed" and "away" are the two rows left out.
        if (step.x < 0 || (step.x < 60 && step.y < 60)) {
            EXPECT_EQ(ScreenPixel(hwnd, 2, 2), IconButtonCtrl::PaintedFace(face, step.hovered, step.pressed))
                << step.what;
        }
    }
    EXPECT_LT(Brightness(IconButtonCtrl::PaintedFace(face, true, true)),
              Brightness(IconButtonCtrl::PaintedFace(face, true, false)));
    const COLORREF dark = RGB(30, 30, 60);
    EXPECT_GT(Brightness(IconButtonCtrl::PaintedFace(dark, true, false)), Brightness(dark));
    EXPECT_LT(Brightness(IconButtonCtrl::PaintedFace(dark, false, true)), Brightness(dark));
}

TEST(HSplitterCtrlTest, DragStopsAtTheMinimumsAndDoubleClickCollapsesAndRestores) {
    Harness harness;
    HWND upper = harness.window.AddChild(L"STATIC", WS_VISIBLE | WS_BORDER, {10, 10, 290, 110});
    // Without SS_NOTIFY a plain static control answers hit tests as transparent, and mouse
    // messages go to the parent instead.
    HWND bar = harness.window.AddChild(L"STATIC", WS_VISIBLE | SS_NOTIFY, {10, 110, 290, 116});
    HWND lower = harness.window.AddChild(L"STATIC", WS_VISIBLE | WS_BORDER, {10, 116, 290, 290});
    HSplitterCtrl splitter;
    ASSERT_TRUE(splitter.Attach(bar));
    splitter.SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
    splitter.SetPanes(upper, lower);

    auto height = [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return r.bottom - r.top;
    };
    auto top = [&](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, harness.window.Get(), reinterpret_cast<POINT*>(&r), 2);
        return r.top;
    };
    // 10 to 290 with a 6-pixel bar: the lower pane gets half of 280.
    EXPECT_EQ(splitter.LowerPaneHeight(), 140);
    // 280 - 6 - 140 leaves 134 for the upper pane, so the bar starts at 10 + 134 = 144 and the
    // lower pane at 150.
    EXPECT_EQ(height(upper), 134);
    EXPECT_EQ(top(bar), 144);
    EXPECT_EQ(top(lower), 150);
    EXPECT_GT(harness.parent.moved, 0);
    splitter.SetMinimumHeights(40, 30);

    struct Drag {
        const char* what;
        int toY; // where the mouse goes, in the parent
        int upperHeight;
    };
    // The bar is grabbed at 147, 3 below its top, so the upper height is toY - 3 - 10: 167 gives
    // 154 and 80 gives 67. At 20 that would be 7, held at the minimum 40; at 300 it would be 287,
    // held at 244 so that the lower pane keeps 30.
    const Drag drags[] = {
        {"down by 20", 167, 154},
        {"above the upper minimum", 20, 40},
        {"back down", 80, 67}, // the bar follows at once, held where it was grabbed (3 below its top)
        {"below the lower minimum", 300, 280 - 6 - 30},
    };
    MouseTo(harness.window.Get(), 100, 147);
    Settle();
    MouseButton(true);
    Settle();
    for (const Drag& drag : drags) {
        MouseTo(harness.window.Get(), 100, drag.toY);
        Settle();
        EXPECT_EQ(height(upper), drag.upperHeight) << drag.what;
        EXPECT_EQ(top(lower) - top(bar), 6) << drag.what;
        EXPECT_EQ(height(upper) + 6 + height(lower), 280) << drag.what;
    }
    // The button is still down and the pointer at 300 is well below the bar, now at 254, yet the
    // splitter's cursor has to stay.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENS));
    MouseButton(false);
    Settle();
    EXPECT_EQ(harness.parent.released, 1);
    EXPECT_EQ(GetCapture(), nullptr);

    // The lower pane is at its minimum: a double click gives it half, a second one collapses it.
    const int expected[] = {140, 30, 140};
    // The bar moves with each double click, so its place is read afresh; the pointer goes 3 below
    // its top, inside the 6-pixel bar. The lower pane goes from 30 to 140, back to 30 and to 140
    // again.
    for (int lowerHeight : expected) {
        RECT barRect;
        GetWindowRect(bar, &barRect);
        MapWindowPoints(nullptr, harness.window.Get(), reinterpret_cast<POINT*>(&barRect), 2);
        MouseTo(harness.window.Get(), 100, barRect.top + 3);
        Settle();
        // Both clicks are sent with no settling between them, so that they fall within the
        // double-click time.
        for (int click = 0; click < 2; ++click) {
            MouseButton(true);
            MouseButton(false);
        }
        Settle();
        EXPECT_EQ(splitter.LowerPaneHeight(), lowerHeight);
    }
    MouseTo(harness.window.Get(), 250, 5);
    Settle();
    splitter.Detach();
}

TEST(StaticCtrlTest, PaintsTitleOnTheFaceWithAShadedBottomLine) {
    struct Case {
        DWORD style;
        const wchar_t* text;
        bool ink[3]; // dark text pixels in the left, middle and right thirds
    };
    const Case cases[] = {
        {SS_LEFT, L"General", {true, false, false}},
        {SS_RIGHT, L"General", {false, false, true}},
        {SS_CENTER, L"General", {false, true, false}},
        {SS_LEFT, L"", {false, false, false}},
    };
    for (const Case& c : cases) {
        Harness harness;
        // The window starts with another text, so the row with empty text also shows that nothing
        // of the old title stays on screen.
        HWND title = harness.window.AddChild(L"STATIC", WS_VISIBLE | c.style, {10, 10, 280, 34}, nullptr, L"old");
        StaticCtrl ctrl;
        ASSERT_TRUE(ctrl.Attach(title));
        EXPECT_EQ(SendMessageW(title, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text)), TRUE);
        Settle();
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        // The title is 270 by 24 pixels, so row 23 is the last and column 269 the rightmost.
        const COLORREF left = ScreenPixel(title, 0, 23);
        const COLORREF right = ScreenPixel(title, 269, 23);
        EXPECT_LT(Brightness(left), Brightness(right)) << "the bottom line fades to the right";
        EXPECT_LT(Brightness(right), Brightness(face));
        EXPECT_EQ(ScreenPixel(title, 1, 1), face);
        bool ink[3] = {false, false, false};
        // Rows 2 to 20 are searched for text; the top edge and the shaded bottom line are skipped,
        // since they are not part of it.
        for (int y = 2; y < 21; ++y) {
            for (int x = 0; x < 270; ++x) {
                // Less than half the brightness of the face counts as ink: with a face of 240,
                // 240, 240 that is a sum below 360.
                if (Brightness(ScreenPixel(title, x, y)) < Brightness(face) / 2) {
                    // A third is 270 / 3 = 90 columns wide, so column 89 still belongs to the left
                    // and 90 to the middle.
                    ink[x / 90] = true;
                }
            }
        }
        for (int third = 0; third < 3; ++third) {
            EXPECT_EQ(ink[third], c.ink[third]) << "style " << c.style << ", third " << third;
        }
        ctrl.Detach();
    }
}

} // namespace
