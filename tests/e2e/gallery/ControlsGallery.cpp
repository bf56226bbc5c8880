// A test-only window that shows the custom controls, to look at them at the
// display's scale: a section title, icon buttons, service buttons and a splitter
// between two panes. With a services folder as its argument the service buttons
// are those of the services there; otherwise plain items. With --text HOST it
// shows the text page instead (TextGallery.h); --styled before either gives the
// page the program's window style.
#include <windows.h>

#include <array>
#include <string>

#include "controls/ButtonGroupCtrl.h"
#include "controls/Drawing.h"
#include "controls/HSplitterCtrl.h"
#include "controls/IconButtonCtrl.h"
#include "controls/StaticCtrl.h"
#include "resource.h"
#include "GalleryPage.h"
#include "TextGallery.h"
#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "ui/Fonts.h"
#include "ui/Images.h"

namespace {

// OnCreate builds the controls and gives them their content; Layout only positions them, through
// the handles OnCreate stored, so it counts on OnCreate having run. A control added to one needs a
// place in the other.
class GalleryWindow : public GalleryPage {
public:
    explicit GalleryWindow(const services::ServicesFactory* registry) : registry_(registry) {}

private:
    void OnCreate() override {
        // The screen's device context is needed only to work out the icon size, so it is released
        // at once.
        HDC screen = GetDC(nullptr);
        const int iconSide = controls::IconSquareSide(screen);
        ReleaseDC(nullptr, screen);

        (void)title_.Attach(Child(L"STATIC", L"Popup window", SS_LEFT));
        (void)buttonsTitle_.Attach(
            Child(L"STATIC", L"Icon buttons on a light and a dark face (the fifth disabled)", SS_LEFT));
        // One icon per button, by index. Swap and copy come twice, once among the first five and
        // once in the last two, so the same picture can be compared on both faces.
        const std::array<int, 7> icons{IDI_CLOSE, IDI_COPY, IDI_LISTEN, IDI_SWAP, IDI_HISTORY, IDI_SWAP, IDI_COPY};
        for (size_t i = 0; i < buttons_.size(); ++i) {
            // A button that cannot be created is passed over, and the rest still appear.
            if (!buttons_[i].Create(Handle())) {
                continue;
            }
            // The popup's light face on the first row, a dark one on the last two.
            buttons_[i].SetFaceColour(i < 5 ? RGB(255, 255, 240) : RGB(52, 73, 94));
            buttons_[i].SetIcon(ui::LoadIconImage(icons[i], iconSide));
        }
        EnableWindow(buttons_[4].Handle(), FALSE);

        (void)groupTitle_.Attach(Child(L"STATIC", L"Service buttons; narrow and disabled below", SS_LEFT));
        // The helper is handed the parent window as well; only the plain branch creates the group,
        // adds items and sets the font here.
        if (registry_ != nullptr) {
            controls::FillServiceButtons(services_, Handle(), *registry_);
        } else {
            (void)services_.Create(Handle());
            services_.AddItem(1, L"Apertium", ui::LoadIconImage(IDI_SWAP, iconSide));
            services_.AddItem(2, L"MyMemory", ui::LoadIconImage(IDI_COPY, iconSide));
            services_.AddItem(3, L"Lingva", ui::LoadIconImage(IDI_LISTEN, iconSide));
            (void)services_.SelectItem(2);
            services_.SetFont(ui::DialogFont());
        }
        const wchar_t* names[] = {L"Google Translate", L"LibreTranslate", L"Wikipedia"};
        for (controls::ButtonGroupCtrl* group : {&narrow_, &disabled_}) {
            (void)group->Create(Handle());
            for (int i = 0; i < 3; ++i) {
                // The middle item is given no icon, so the groups also show an item with text
                // alone.
                group->AddItem(i, names[i], i == 1 ? nullptr : ui::LoadIconImage(IDI_HISTORY, iconSide));
            }
            (void)group->SelectItem(0);
            group->SetFont(ui::DialogFont());
        }
        EnableWindow(disabled_.Handle(), FALSE);
        (void)splitterTitle_.Attach(Child(L"STATIC", L"Splitter: drag the bar, double-click to collapse", SS_LEFT));
        upper_ = Child(L"EDIT", L"Hello, world!\r\nThe upper pane holds the translation.",
                       ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE);
        lower_ = Child(L"EDIT", L"¡Hola, mundo!\r\nThe lower pane holds the back-translation.",
                       ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE);
        // SS_NOTIFY lets the static control receive the mouse; without it a plain one answers hit
        // tests as transparent and clicks go to the window behind.
        HWND bar = Child(L"STATIC", L"", SS_NOTIFY);
        (void)splitter_.Attach(bar);
        splitter_.SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
    }

    // Here y is the top edge of the next row: each row is placed at y, which then grows by the
    // row's height and a gap, so a new row moves all below it. The two panes share what is left
    // above the bottom margin.
    void Layout(int width, int height) override {
        const int margin = Scaled(10);
        const int titleHeight = Scaled(22);
        const int gap = Scaled(8);
        int y = margin;
        MoveWindow(title_.Handle(), margin, y, width - 2 * margin, titleHeight, TRUE);
        y += titleHeight + gap;
        MoveWindow(buttonsTitle_.Handle(), margin, y, width - 2 * margin, titleHeight, TRUE);
        y += titleHeight + gap;
        const int side = Scaled(24);
        for (size_t i = 0; i < buttons_.size(); ++i) {
            // Where Scaled returns its argument unchanged, the buttons step by 28: the fifth
            // starts at 122 and the sixth at 158 instead of 150, the extra gap parting the light
            // faces from the dark.
            const int x = margin + static_cast<int>(i) * (side + Scaled(4)) + (i >= 5 ? gap : 0);
            MoveWindow(buttons_[i].Handle(), x, y, side, side, TRUE);
        }
        y += side + gap + Scaled(4);
        MoveWindow(groupTitle_.Handle(), margin, y, width - 2 * margin, titleHeight, TRUE);
        y += titleHeight + gap;
        const int groupHeight = Scaled(20);
        MoveWindow(services_.Handle(), margin, y, width - 2 * margin, groupHeight, TRUE);
        y += groupHeight + gap;
        // With a width of 600 and unscaled sizes this is (600 - 20 - 8) / 2 = 286; the second
        // group starts at 304 and ends at 590, on the right margin.
        const int half = (width - 2 * margin - gap) / 2;
        MoveWindow(narrow_.Handle(), margin, y, half, groupHeight, TRUE);
        MoveWindow(disabled_.Handle(), margin + half + gap, y, half, groupHeight, TRUE);
        y += groupHeight + gap + Scaled(4);
        MoveWindow(splitterTitle_.Handle(), margin, y, width - 2 * margin, titleHeight, TRUE);
        y += titleHeight + gap;
        const int bottom = height - margin;
        const int bar = Scaled(6);
        const int paneHeight = (bottom - y - bar) / 2;
        MoveWindow(upper_, margin, y, width - 2 * margin, paneHeight, TRUE);
        MoveWindow(splitter_.Handle(), margin, y + paneHeight, width - 2 * margin, bar, TRUE);
        // The lower pane takes the remainder, not paneHeight, so a pixel lost in the halving is
        // not left over. Unscaled, with a height of 491, y is 226 and bottom 481: the upper pane
        // gets 124, the bar 6 and the lower pane 125.
        MoveWindow(lower_, margin, y + paneHeight + bar, width - 2 * margin, bottom - (y + paneHeight + bar), TRUE);
        // Cleared first so that the minimum set by an earlier Layout is not in force while the
        // panes are handed over; the real one follows.
        splitter_.SetMinimumHeights(0, 0);
        splitter_.SetPanes(upper_, lower_);
        splitter_.SetMinimumHeights(Scaled(40), 0);
    }

    const services::ServicesFactory* registry_; // not owned; null for plain items
    controls::StaticCtrl title_;
    controls::StaticCtrl buttonsTitle_;
    controls::StaticCtrl splitterTitle_;
    controls::StaticCtrl groupTitle_;
    controls::ButtonGroupCtrl services_;
    controls::ButtonGroupCtrl narrow_;
    controls::ButtonGroupCtrl disabled_;
    std::array<controls::IconButtonCtrl, 7> buttons_;
    controls::HSplitterCtrl splitter_;
    HWND upper_ = nullptr; // children of the window, which destroys them
    HWND lower_ = nullptr;
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    // --styled first: the pages get the program's window style, frame included.
    if (argc > 1 && std::wstring(argv[1]) == L"--styled") {
        // Both flags are set before either page is created.
        settings::GetSettings().enableWindowStyle = true;
        GalleryPage::styled = true;
        // Dropping the option moves the rest down, so the tests below find their argument at
        // argv[1] with or without it; argv[0] then holds the option itself.
        --argc;
        ++argv;
    }
    if (argc > 2 && std::wstring(argv[1]) == L"--text") {
        return RunTextGallery(argv[2]);
    }
    // Declared before the window that points to it, so it is destroyed after it.
    services::ServicesFactory registry;
    bool loaded = false;
    if (argc > 1) {
        registry.SetServicesFolder(argv[1]);
        loaded = registry.StartServices();
    }
    // Without a folder, or when the services did not start, the null pointer selects the plain
    // items.
    GalleryWindow window(loaded ? &registry : nullptr);
    const int code = window.Run(L"ControlsGallery", L"Controls gallery", 600, 490);
    // Called only once Run has returned, and also when no services were loaded.
    registry.DestroyServices();
    return code;
}
