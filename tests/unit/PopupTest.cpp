/*
 * Exercises the translation popup in two layers. The first tests call static functions that turn
 * points, rectangles, measured text and icon bits into positions, sizes and cells, with no window
 * involved. The later ones create the window through a fixture whose requests go to a fake: the
 * popup asks, the test answers the recorded request by hand and pumps messages, then reads the
 * window's rectangle, header, text and child controls. These tests use the live desktop, since
 * they place windows at screen points, move the cursor and look at the foreground window.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/RichEditCtrl.h"
#include "support/FakeRequests.h"
#include "support/ServiceFixtures.h"
#include "support/TestWindows.h"
#include "windows/icons/WindowPopupIcons.h"
#include "windows/popup/WindowPopup.h"

namespace {

using windows::WindowPopup;
using windows::WindowPopupBase;
using windows::WindowPopupIcons;
using Cell = WindowPopupIcons::Cell;

// Expected sizes go through the popup's own scaling, so they follow the system DPI. Sums are
// written as S(300) + S(12) rather than S(312), because rounding each part on its own can come out
// a pixel different.
int S(int pixels) {
    return WindowPopupBase::Scaled(pixels);
}

TEST(PopupPlacement, TheWindowIsPushedIntoTheWorkArea) {
    const RECT work{0, 0, 1280, 760};
    // With this size the last top-left point that still fits is 1280 - 400 = 880 across and 760 -
    // 300 = 460 down, which is where the expected numbers below come from.
    const SIZE size{400, 300};
    struct Case {
        POINT point;
        POINT expected;
    };
    // Each axis is corrected on its own: from (1000, 100) the right edge would be at 1400, so x
    // becomes 880 while y stays 100. The corner case (880, 460) ends exactly on the work area's
    // edges and must not move.
    const Case cases[] = {
        {{100, 100}, {100, 100}},  // fits as it is
        {{1000, 100}, {880, 100}}, // past the right edge
        {{100, 600}, {100, 460}},  // past the bottom
        {{1200, 700}, {880, 460}}, // past both
        {{-50, -20}, {0, 0}},      // left of and above the work area
        {{880, 460}, {880, 460}},  // exactly at the corner
    };
    for (const Case& c : cases) {
        const POINT fitted = WindowPopupBase::FitIntoWorkArea(c.point, size, work);
        EXPECT_EQ(fitted.x, c.expected.x) << c.point.x << "," << c.point.y;
        EXPECT_EQ(fitted.y, c.expected.y) << c.point.x << "," << c.point.y;
    }
    // A window larger than the work area keeps its left and top edges on screen.
    const POINT large = WindowPopupBase::FitIntoWorkArea(POINT{500, 500}, SIZE{2000, 1000}, work);
    // Fitting the right edge alone would give 1280 - 2000 = -720, and the bottom edge 760 - 1000 =
    // -240. The left and top limits have to win over those, or the start of the popup would lie
    // off screen.
    EXPECT_EQ(large.x, 0);
    EXPECT_EQ(large.y, 0);
}

// Places are tried in a fixed order: below the region, above it, to its right, to its left, and at
// last over it. A place below or above may still be shifted sideways to stay in the work area.
TEST(PopupPlacement, ThePopupStandsNextToARegionWithoutCoveringIt) {
    const RECT work{0, 0, 1280, 760};
    const SIZE size{400, 300};
    struct Case {
        const char* what;
        RECT region;
        RECT workArea;
        POINT expected;
    };
    // For "no room below", 700 + 300 = 1000 passes 760, so the top becomes 500 - 300 = 200. For
    // "on the right", above fails too (100 - 300 is negative), so x is the region's right edge,
    // 500, and y its top. In "nowhere" all four sides fail, and the point under the region, (50,
    // 740), is pulled up to y = 460. "Exactly room below" ends at 460 + 300 = 760, which counts as
    // fitting.
    const Case cases[] = {
        {"room below", {100, 100, 500, 200}, work, {100, 200}},
        {"below, moved left off the right edge", {1100, 100, 1250, 200}, work, {880, 200}},
        {"no room below: above", {100, 500, 500, 700}, work, {100, 200}},
        {"above, moved right onto the screen", {-50, 600, 100, 700}, work, {0, 300}},
        {"the region lies in the taskbar", {100, 700, 500, 790}, work, {100, 400}},
        {"neither below nor above: on the right", {100, 100, 500, 700}, work, {500, 100}},
        {"nor on the right: on the left", {900, 100, 1200, 700}, work, {500, 100}},
        {"nowhere: over it, in the work area", {50, 50, 1230, 740}, work, {50, 460}},
        {"a second monitor's work area", {1300, 900, 1700, 1000}, {1280, 0, 2560, 1024}, {1300, 600}},
        {"exactly room below", {100, 100, 500, 460}, work, {100, 460}},
    };
    for (const Case& c : cases) {
        const POINT placed = WindowPopupBase::PlaceBeside(c.region, size, c.workArea);
        EXPECT_EQ(placed.x, c.expected.x) << c.what;
        EXPECT_EQ(placed.y, c.expected.y) << c.what;
        const RECT popup{placed.x, placed.y, placed.x + size.cx, placed.y + size.cy};
        RECT overlap{};
        // The one case allowed to cover its region is recognized by its expected point, (50, 460).
        // A new case that expects the same point would also be required to overlap.
        const bool nowhere = c.expected.y == 460 && c.expected.x == 50;
        // IntersectRect reports no overlap for rectangles that merely share an edge, so a popup
        // whose top equals the region's bottom passes.
        EXPECT_EQ(IntersectRect(&overlap, &popup, &c.region) != FALSE, nowhere) << c.what;
        // Holds for each case, the overlapping one included: whichever side is chosen, the whole
        // popup stays inside the work area it was given.
        EXPECT_GE(popup.left, c.workArea.left) << c.what;
        EXPECT_LE(popup.right, c.workArea.right) << c.what;
        EXPECT_GE(popup.top, c.workArea.top) << c.what;
        EXPECT_LE(popup.bottom, c.workArea.bottom) << c.what;
    }
}

TEST(PopupSize, TheMeasuredTextGivesSizesWithinTheLimits) {
    struct Case {
        SIZE measured;
        int bar;
        SIZE expected;
    };
    // Padding is added first and the limits applied after: S(12) to the width, and to the height
    // S(60) with a bar or S(36) without one. The width is then held between S(200) and S(400), the
    // height between S(64) and S(300). An empty text therefore goes from S(60) up to S(64), and a
    // text S(900) high is cut to S(300).
    const Case cases[] = {
        {{30, 14}, 20, {S(200), S(60) + 14}},                     // one word: the narrowest popup
        {{S(400), 0}, 20, {S(400), S(64)}},                       // an empty text
        {{S(300), S(100)}, 20, {S(300) + S(12), S(100) + S(60)}}, // in between
        {{S(300), S(100)}, 0, {S(300) + S(12), S(100) + S(36)}},  // no service buttons
        {{S(400), S(900)}, 20, {S(400), S(300)}},                 // a long text: the largest
    };
    for (const Case& c : cases) {
        // The bar height goes in unscaled, as 20 and not S(20), unlike the measured text, which is
        // already in device pixels.
        const SIZE size = WindowPopup::SizeForText(c.measured, c.bar);
        EXPECT_EQ(size.cx, c.expected.cx) << c.measured.cx << "x" << c.measured.cy;
        EXPECT_EQ(size.cy, c.expected.cy) << c.measured.cx << "x" << c.measured.cy;
    }
}

TEST(PopupSize, MeasuringBreaksLinesAtTheMaximumWidth) {
    const int dpi = WindowPopupBase::SystemDpi();
    // An empty text measures as the full width and no height. That is the input of the "empty
    // text" case above, and it is why an empty popup comes out at its widest and lowest.
    const SIZE empty = WindowPopup::MeasureText(L"", 9, dpi);
    EXPECT_EQ(empty.cx, S(400));
    EXPECT_EQ(empty.cy, 0);
    const SIZE word = WindowPopup::MeasureText(L"gato", 9, dpi);
    EXPECT_GT(word.cx, 0);
    EXPECT_LT(word.cx, S(100));
    std::wstring paragraph;
    // Forty copies of a 24-character phrase make 960 characters without a line break, so the
    // height measured below can only come from wrapping.
    for (int i = 0; i < 40; ++i) {
        paragraph += L"a sentence that goes on ";
    }
    const SIZE lines = WindowPopup::MeasureText(paragraph, 9, dpi);
    EXPECT_LE(lines.cx, S(400));
    // Wrapped lines should nearly fill the limit; a width far under S(400) would mean that the
    // text was broken too early.
    EXPECT_GT(lines.cx, S(300));
    EXPECT_GT(lines.cy, 10 * word.cy);
    // A larger text size takes more room.
    EXPECT_GT(WindowPopup::MeasureText(L"gato", 14, dpi).cx, word.cx);
}

TEST(PopupIcons, CellsFollowTheChosenIcons) {
    struct Case {
        int icons;
        int count;
        Cell cells[5];
    };
    // The number is a set of bits: 2 is web search, 4 is listen and 8 is copy. Translate comes
    // first whatever the bits are, and the chosen cells close up behind it: 12 = 4 + 8 gives
    // Translate, Listen, Copy, with no gap where web search would be.
    const Case cases[] = {
        {14, 4, {Cell::Translate, Cell::WebSearch, Cell::Listen, Cell::Copy, Cell::None}},
        {0, 1, {Cell::Translate, Cell::None, Cell::None, Cell::None, Cell::None}},
        {8, 2, {Cell::Translate, Cell::Copy, Cell::None, Cell::None, Cell::None}},
        {6, 3, {Cell::Translate, Cell::WebSearch, Cell::Listen, Cell::None, Cell::None}},
        {12, 3, {Cell::Translate, Cell::Listen, Cell::Copy, Cell::None, Cell::None}},
        {1, 1, {Cell::Translate, Cell::None, Cell::None, Cell::None, Cell::None}}, // bit 0 means nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowPopupIcons::CellCount(c.icons), c.count) << c.icons;
        // Runs past the last cell in each case, the fullest having four, so the None returned for
        // an index beyond the count is checked too.
        for (int index = 0; index < 5; ++index) {
            EXPECT_EQ(WindowPopupIcons::CellAt(index, c.icons), c.cells[index]) << c.icons << " cell " << index;
        }
    }
}

// Gives each test a created but still hidden popup with an owner window, a recording fake for its
// requests and a list of the records it asked to open.
class PopupWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The library registers the RichEdit20W window class, so it must be loaded before the
        // popup creates its text field. A fatal failure here makes the framework skip the test
        // body.
        ASSERT_TRUE(controls::RichEditCtrl::LoadLibrary());
        ASSERT_TRUE(popup_.Create(owner_.Get()));
    }
    void TearDown() override {
        // The popup goes while owner_ still exists; Windows destroys owned windows along with
        // their owner, so the other order would take the window away first.
        ShowWindow(popup_.Handle(), SW_HIDE);
        popup_.Destroy();
    }
    SIZE WindowSize() const {
        RECT rect{};
        GetWindowRect(popup_.Handle(), &rect);
        return SIZE{rect.right - rect.left, rect.bottom - rect.top};
    }
    // The child of the class, in the popup's client coordinates.
    RECT ChildRect(const wchar_t* className) const {
        // Finds just the first child of the class, which is enough for the text field, the button
        // group and the note. The icon buttons share one class and have to be walked one by one.
        HWND child = FindWindowExW(popup_.Handle(), nullptr, className, nullptr);
        RECT rect{};
        GetWindowRect(child, &rect);
        // Passing 2 points converts the rectangle's top-left and bottom-right corners together,
        // from screen coordinates to the popup's client area.
        MapWindowPoints(nullptr, popup_.Handle(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // Its own visible style: the hidden popup hides all of them from IsWindowVisible.
    bool ChildVisible(const wchar_t* className) const {
        HWND child = FindWindowExW(popup_.Handle(), nullptr, className, nullptr);
        return (GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) != 0;
    }

    // Asks for the selection's translation and answers it with `record`, shown at the point.
    void ShowReply(const services::TranslateData& record, POINT point) {
        // Taken before asking, so that the answer goes to the request made here even when earlier
        // ones are still in the list.
        const size_t index = requests_.asked.size();
        popup_.TranslateSelection(worker::Placement::AtPoint, point);
        // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on
        // and its own checks run against the old content.
        ASSERT_EQ(requests_.asked.size(), index + 1);
        ASSERT_TRUE(requests_.Answer(index, record));
        testing_support::PumpMessages();
    }

    testing_support::TestWindow owner_;
    testing_support::FakeRequests requests_;
    std::vector<services::TranslateData> opened_;
    // Declared last, so it is built after the fake it refers to and destroyed before it. The
    // callback writes to opened_, which must outlive the popup for the same reason.
    WindowPopup popup_{requests_, [this](const services::TranslateData& record) { opened_.push_back(record); }};
};

// A successful answer whose languages, 17 and 50, the popup's header is expected to show as
// "English to Spanish". Tests change single fields of the copy to get other outcomes.
services::TranslateData Translated(const std::wstring& text, const std::wstring& translation) {
    services::TranslateData record;
    record.serviceId = 5;
    record.text = text;
    record.sourceLang = 17;
    record.translation = translation;
    record.translationLang = 50;
    return record;
}

TEST_F(PopupWindowTest, CreatedHiddenAsATopmostToolWindow) {
    EXPECT_FALSE(IsWindowVisible(popup_.Handle()));
    EXPECT_EQ(GetWindow(popup_.Handle(), GW_OWNER), owner_.Get());
    const LONG_PTR exStyle = GetWindowLongPtrW(popup_.Handle(), GWL_EXSTYLE);
    EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0);
    EXPECT_NE(exStyle & WS_EX_TOPMOST, 0);
    EXPECT_EQ(exStyle & WS_EX_LAYERED, 0);
    // Without an owner window creation is refused, and the result is reported as false. The empty
    // callback is no obstacle, as nothing is opened here.
    WindowPopup orphan(requests_, nullptr);
    EXPECT_FALSE(orphan.Create(nullptr));
}

TEST_F(PopupWindowTest, AnEmptyTranslationGivesTheWidestLowestPopup) {
    // The first argument asks for a resize to the new content. Measuring and sizing meet here: the
    // empty text measures S(400) by 0, and the limits turn that into S(400) by S(64).
    popup_.SetContent(true, L"", L"English to Spanish", windows::PopupTranslation);
    const SIZE size = WindowSize();
    EXPECT_EQ(size.cx, S(400));
    EXPECT_EQ(size.cy, S(64));
    EXPECT_EQ(popup_.Header(), L"English to Spanish");
}

TEST_F(PopupWindowTest, ASearchResultHidesTheServiceButtonsAndATranslationInPlaceBringsThemBack) {
    const wchar_t* const group = L"Linguarist_ButtonGroupCtrl";
    popup_.SetContent(true, L"Cat\r\nThe cat is a small mammal.", L"Web search results", windows::PopupWebSearch);
    RECT client{};
    GetClientRect(popup_.Handle(), &client);
    // The frame, then a spacing unit of padding all round and between the title, the text and the bar.
    const int pad = 1 + S(windows::WindowPopup::kSpacing);
    EXPECT_FALSE(ChildVisible(group));
    // With the buttons hidden the text field takes over their strip and reaches down to the bottom
    // padding; its top stays below the S(18) title.
    EXPECT_EQ(ChildRect(L"RichEdit20W").bottom, client.bottom - pad);
    EXPECT_EQ(ChildRect(L"RichEdit20W").top, pad + S(18) + S(windows::WindowPopup::kSpacing));
    EXPECT_EQ(ChildRect(L"RichEdit20W").left, pad);

    // No resize: the window keeps its size, the bar comes back under the text.
    const SIZE before = WindowSize();
    popup_.SetContent(false, L"gato", L"English to Spanish", windows::PopupTranslation);
    EXPECT_EQ(WindowSize().cx, before.cx);
    EXPECT_EQ(WindowSize().cy, before.cy);
    EXPECT_TRUE(ChildVisible(group));
    // The text gives up the bar's S(20) and one more spacing unit between the two. The client
    // rectangle read earlier still applies, because the window was not resized.
    EXPECT_EQ(ChildRect(L"RichEdit20W").bottom, client.bottom - pad - S(20) - S(windows::WindowPopup::kSpacing));
    EXPECT_EQ(ChildRect(group).top, client.bottom - pad - S(20));
    EXPECT_EQ(ChildRect(group).bottom, client.bottom - pad);
    EXPECT_EQ(popup_.TextField().GetText(), L"gato");
}

TEST_F(PopupWindowTest, ShowingArmsAutoHideAndAMovePinsThePopup) {
    popup_.SetContent(true, L"gato", L"Header", windows::PopupTranslation);
    const POINT point{120, 140};
    popup_.ShowAt(&point);
    RECT rect{};
    GetWindowRect(popup_.Handle(), &rect);
    EXPECT_EQ(rect.left, 120);
    EXPECT_EQ(rect.top, 140);
    EXPECT_TRUE(IsWindowVisible(popup_.Handle()));
    EXPECT_TRUE(popup_.IsAutoHide());
    // Showing the popup moves it as well, yet that move must not pin it; only a move made while it
    // is shown does.
    EXPECT_FALSE(popup_.IsPinned());
    // Shown without taking the activation.
    EXPECT_NE(GetForegroundWindow(), popup_.Handle());

    // The window is told of its new position before SetWindowPos returns, so the pin can be
    // checked without pumping messages. The flags leave size, stacking order and activation as
    // they were.
    SetWindowPos(popup_.Handle(), nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(popup_.IsPinned());
    popup_.Hide();
    EXPECT_FALSE(IsWindowVisible(popup_.Handle()));
    // Hiding drops the pin, so the next showing starts unpinned, though the position it was moved
    // to is kept.
    EXPECT_FALSE(popup_.IsPinned());

    // Shown again without a point: where it was.
    popup_.ShowAt(nullptr);
    GetWindowRect(popup_.Handle(), &rect);
    EXPECT_EQ(rect.left, 200);
    EXPECT_EQ(rect.top, 200);
    EXPECT_FALSE(popup_.IsPinned());
}

TEST_F(PopupWindowTest, ARepliedTranslationIsShownWhereTheRequestSaidWithItsLanguagesAsTheHeader) {
    ShowReply(Translated(L"The cat", L"El gato"), POINT{150, 160});
    const worker::Request& asked = requests_.asked[0].request;
    EXPECT_EQ(asked.action, worker::Action::Popup);
    EXPECT_EQ(asked.source, worker::TextSource::Selection);
    // The reply is addressed to the popup's own window, which is how an answer finds its way back
    // to the one who asked.
    EXPECT_EQ(requests_.asked[0].replyTo, popup_.Handle());
    EXPECT_TRUE(IsWindowVisible(popup_.Handle()));
    RECT rect{};
    GetWindowRect(popup_.Handle(), &rect);
    EXPECT_EQ(rect.left, 150);
    EXPECT_EQ(rect.top, 160);
    EXPECT_EQ(popup_.Header(), L"English to Spanish");
    EXPECT_EQ(popup_.TextField().GetText(), L"El gato");
    EXPECT_EQ(popup_.Record().text, L"The cat");
    EXPECT_FALSE(popup_.ShowsFailure());

    // A message comes under the failure's header and warning icon, without the marker.
    ShowReply(Translated(L"The dog", L"<Info> Unable to connect to the Internet"), POINT{150, 160});
    EXPECT_EQ(popup_.Header(), L"Not translated");
    EXPECT_TRUE(popup_.ShowsFailure());
    EXPECT_EQ(popup_.TextField().GetText(), L"Unable to connect to the Internet");
    // A good answer after a failed one must clear the failure state; otherwise the warning would
    // stay over a valid translation.
    ShowReply(Translated(L"The cat", L"El gato"), POINT{150, 160});
    EXPECT_FALSE(popup_.ShowsFailure());
}

TEST_F(PopupWindowTest, ATranslationByAServiceStandingInNamesItInTheHeader) {
    // Supplies the names that the header takes for service ids; id 12 becomes "Apertium" below.
    const testing_support::LoadedServices loaded{{5, L"Apertium (local)"}, {12, L"Apertium"}};
    ASSERT_TRUE(loaded.Started());
    services::TranslateData record = Translated(L"The cat", L"El gato");
    record.serviceId = 12;
    record.fallback = true;
    ShowReply(record, POINT{150, 160});
    EXPECT_EQ(popup_.Header(), L"English to Spanish (Apertium)");
    // The same service as the current one's answer: only the languages.
    record.fallback = false;
    // The record still carries id 12. The fallback flag alone decides whether the service is
    // named, not a comparison of ids.
    ShowReply(record, POINT{150, 160});
    EXPECT_EQ(popup_.Header(), L"English to Spanish");
}

// A region read with one of its two languages missing: the popup stands under the region, and a note under its
// header names the language and what to install, over the translation.
TEST_F(PopupWindowTest, APictureReadWithoutALanguageSaysSoNextToItsRegion) {
    const RECT region{100, 120, 300, 160};
    popup_.TranslatePicture(std::make_shared<const std::string>("BM"), false, &region);
    ASSERT_EQ(requests_.asked.size(), 1u);
    const worker::Request& asked = requests_.asked[0].request;
    EXPECT_EQ(asked.action, worker::Action::RecognizeText);
    EXPECT_EQ(asked.placement, worker::Placement::BesideRect);
    EXPECT_TRUE(EqualRect(&asked.beside, &region));
    worker::Reply reply;
    reply.record = Translated(L"Der Hund und the cat", L"Der Hund y el gato");
    reply.recognized = true;
    reply.worked = true;
    reply.missingPacks = L"tesseract-ocr-deu";
    reply.unreadLanguage = 23;
    // Sends a whole reply, since the missing pack and the unread language are fields of the reply
    // and not of its record.
    ASSERT_TRUE(requests_.AnswerWith(0, reply));
    testing_support::PumpMessages();

    EXPECT_EQ(popup_.Header(), L"From a picture: English to Spanish");
    EXPECT_EQ(popup_.Note(), L"Text in German was not read: install tesseract-ocr-deu.");
    RECT window{};
    GetWindowRect(popup_.Handle(), &window);
    EXPECT_EQ(window.left, region.left);
    // Placed by the rule for regions: there is room below, so the window starts at the region's
    // left edge and at its bottom, (100, 160).
    EXPECT_EQ(window.top, region.bottom);
    HWND note = FindWindowExW(popup_.Handle(), nullptr, L"STATIC", nullptr);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(ChildVisible(L"STATIC"));
    wchar_t shown[128]{};
    GetWindowTextW(note, shown, 128);
    EXPECT_EQ(std::wstring(shown), popup_.Note());
    const RECT noteRect = ChildRect(L"STATIC");
    EXPECT_GT(noteRect.bottom - noteRect.top, 0);
    EXPECT_GE(ChildRect(L"RichEdit20W").top, noteRect.bottom) << "the note stands over the text read";
    EXPECT_EQ(popup_.TextField().GetText(), L"Der Hund y el gato");

    // Read whole, the next picture shows no note; by the cursor, with no region.
    popup_.TranslatePicture(std::make_shared<const std::string>("BM"), false, nullptr);
    ASSERT_EQ(requests_.asked.size(), 2u);
    EXPECT_EQ(requests_.asked[1].request.placement, worker::Placement::AtCursor);
    // The same reply is used again with only the two missing-language fields reset, so they alone
    // account for the note disappearing.
    reply.missingPacks.clear();
    reply.unreadLanguage = 0;
    ASSERT_TRUE(requests_.AnswerWith(1, reply));
    testing_support::PumpMessages();
    EXPECT_TRUE(popup_.Note().empty());
    EXPECT_FALSE(ChildVisible(L"STATIC"));
}

// A one-word translation under a long header, with six services: the popup grows until the header and the
// current service's name can be read whole, and no further.
TEST_F(PopupWindowTest, AShortTranslationLeavesTheHeaderAndTheCurrentServiceReadable) {
    const testing_support::LoadedServices loaded{{1, L"Google Translate"}, {5, L"Apertium (local)"}, {12, L"Apertium"},
                                                 {7, L"LibreTranslate"},   {9, L"MyMemory"},         {13, L"Lingva"}};
    ASSERT_TRUE(loaded.Started());
    // The popup was created in SetUp, before these services were loaded, so its buttons have to be
    // rebuilt before the width is measured.
    popup_.RebuildServiceButtons();
    popup_.SetContent(true, L"S\u00ed", L"English to Spanish (Apertium)", windows::PopupTranslation);
    const SIZE size = WindowSize();
    EXPECT_GT(size.cx, S(windows::WindowPopup::kMinWidth)) << "the header and the bar widen it";
    EXPECT_GE(size.cx, popup_.ChromeWidth());
    // Together with the check above, this pins the width to what the header and the bar need, with
    // one pixel of slack; a popup that simply jumped to its maximum would fail.
    EXPECT_LE(size.cx, popup_.ChromeWidth() + 1);

    const controls::ButtonGroupCtrl& bar = popup_.ServiceButtons();
    const std::vector<controls::ButtonGroupSegment> segments = bar.Segments();
    // Segments and items are matched by index in the loop below, so the two lists must be equally
    // long.
    ASSERT_EQ(segments.size(), bar.Items().size());
    int selected = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        if ((bar.Items()[i].state & controls::ButtonGroupItem::kSelected) != 0) {
            ++selected;
            EXPECT_TRUE(segments[i].named) << "the current service keeps its name";
        }
    }
    EXPECT_EQ(selected, 1);
    // A long text is as wide as before: the popup's widest.
    popup_.SetContent(true, std::wstring(400, L'x'), L"English to Spanish", windows::PopupTranslation);
    EXPECT_EQ(WindowSize().cx, S(windows::WindowPopup::kMaxWidth));
}

TEST_F(PopupWindowTest, AFailureOfAnotherWindowsRequestIsShownByTheCursorWithoutTheFocus) {
    // Puts the cursor at a known place, because the popup is to appear next to it.
    ASSERT_TRUE(SetCursorPos(400, 300));
    worker::Reply reply;
    // The request belongs to a copy command, not to the popup, which never asked for this reply
    // and still has to show its failure.
    reply.request = worker::MakeRequest(worker::Action::CopyTranslation, worker::TextSource::Selection, L"");
    reply.record = Translated(L"The cat", L"<Info> The service closed the connection.");
    reply.code = services::ResultCode::ConnectionClosed;
    reply.worked = true;
    popup_.ShowFailure(reply);
    EXPECT_TRUE(IsWindowVisible(popup_.Handle()));
    EXPECT_NE(GetForegroundWindow(), popup_.Handle());
    EXPECT_EQ(popup_.Header(), L"Not translated");
    EXPECT_EQ(popup_.TextField().GetText(), L"The service closed the connection.");
    POINT anchor{};
    // The expected corner is computed by the popup's own anchor function instead of being written
    // out, so the distance kept from the cursor can change without breaking the test.
    WindowPopupBase::CursorAnchor(anchor, true);
    RECT rect{};
    GetWindowRect(popup_.Handle(), &rect);
    EXPECT_EQ(rect.left, anchor.x);
    EXPECT_EQ(rect.top, anchor.y);
}

TEST_F(PopupWindowTest, ItsButtonsActOnTheRecordItShowsWhateverTheWorkerDidSince) {
    ShowReply(Translated(L"The cat", L"El gato"), POINT{150, 150});
    // What the worker did for another window since changes nothing here: the popup asks with its own record.
    std::vector<HWND> buttons;
    // Each search starts after the button found last, so the handles come out in the children's
    // stacking order; the index used below depends on that order.
    for (HWND child = FindWindowExW(popup_.Handle(), nullptr, L"Linguarist_IconButtonCtrl", nullptr); child != nullptr;
         child = FindWindowExW(popup_.Handle(), child, L"Linguarist_IconButtonCtrl", nullptr)) {
        buttons.push_back(child);
    }
    ASSERT_EQ(buttons.size(), 3u); // close, copy, listen
    // The control id in the message is 0, so only the handle in the last parameter tells the popup
    // which button was clicked.
    SendMessageW(popup_.Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(buttons[2]));
    ASSERT_EQ(requests_.asked.size(), 2u);
    EXPECT_EQ(requests_.asked[1].request.action, worker::Action::Listen);
    // The text travels inside the request as a given record, so listening speaks what the popup
    // shows and not the worker's latest result.
    EXPECT_EQ(requests_.asked[1].request.source, worker::TextSource::Given);
    EXPECT_EQ(requests_.asked[1].request.record.text, L"The cat");
}

TEST_F(PopupWindowTest, ADoubleClickOnTheTitleStripOfATranslationOpensItInTheMainWindow) {
    struct Case {
        windows::PopupMode mode;
        int y;     // below the window's top edge
        bool idle; // the worker
        bool opens;
    };
    // Opening needs three things at once: translation mode, a click inside the title strip and an
    // idle worker. Each later row takes away one of them.
    const Case cases[] = {
        {windows::PopupTranslation, 8, true, true},
        {windows::PopupTranslation, 8, false, false}, // busy: the popup hides, nothing is asked
        {windows::PopupTranslation, 40, true, false}, // below the title strip
        {windows::PopupWebSearch, 8, true, false},
        {windows::PopupPreview, 8, true, false},
    };
    ShowReply(Translated(L"gato", L"cat"), POINT{150, 150});
    for (const Case& c : cases) {
        // Clears the request left by ShowReply or by the previous case, so that the counts below
        // belong to this case alone.
        requests_.asked.clear();
        opened_.clear();
        requests_.idle = c.idle;
        // Replaces the text and the mode but not the record kept from the reply above, which is
        // what an opening case must hand on.
        popup_.SetContent(true, L"gato", L"English to Spanish", c.mode);
        const POINT point{150, 150};
        popup_.ShowAt(&point);
        RECT rect{};
        GetWindowRect(popup_.Handle(), &rect);
        // This message carries screen coordinates, hence the window's own corner as the base. The
        // vertical offset is scaled so that 8 stays inside the title strip and 40 below it at any
        // DPI.
        const LPARAM where = MAKELPARAM(rect.left + 60, rect.top + S(c.y));
        // By default Windows maximizes or restores a window on a double-click reported on its
        // caption, so the popup has to handle the message itself.
        SendMessageW(popup_.Handle(), WM_NCLBUTTONDBLCLK, HTCAPTION, where);
        testing_support::PumpMessages();
        ASSERT_EQ(requests_.asked.size(), c.opens ? 1u : 0u) << c.mode << " " << c.y;
        if (c.opens) {
            // The popup's own record, handed back in turn, opens.
            EXPECT_EQ(requests_.asked[0].request.action, worker::Action::Render);
            // Nothing opens at the click itself: the popup first asks for its record to be
            // rendered, and the callback runs once that request is answered.
            ASSERT_TRUE(requests_.Answer(0, requests_.asked[0].request.record));
            testing_support::PumpMessages();
            ASSERT_EQ(opened_.size(), 1u);
            EXPECT_EQ(opened_[0].text, L"gato");
            EXPECT_EQ(opened_[0].translation, L"cat");
        }
        // A translation's strip hides the popup; the others leave it, and it never maximizes.
        const bool hides = c.mode == windows::PopupTranslation && c.y < 18;
        // The busy case hides as well: 8 lies within the 18-unit strip and the mode is
        // translation, so hiding does not depend on the worker.
        EXPECT_EQ(IsWindowVisible(popup_.Handle()) == FALSE, hides) << c.mode << " " << c.y;
        EXPECT_FALSE(IsZoomed(popup_.Handle()));
        popup_.Hide();
    }
}

} // namespace
