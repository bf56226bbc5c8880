/*
 * Drives ui::WindowImpl with real system windows: windows of a class it registers, a control
 * attached after its creation, a superclassed system button and a modeless dialog built from a
 * template in memory. Small subclasses override ProcessMessage and OnFinalMessage to answer a few
 * messages and to record what reaches them. The tests then compare those records with what the
 * system itself says about the handle. Messages go out through SendMessageW on the thread that
 * owns the windows, so each answer is there when the call returns and no message loop is needed.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/WindowImpl.h"

namespace {

constexpr UINT kAnswer = WM_APP + 1; // handled: returns wParam * 2
constexpr UINT kThrow = WM_APP + 2;  // throws from ProcessMessage

class TestWindow : public ui::WindowImpl {
public:
    // The message is recorded before the switch, so the list also holds messages that are left
    // unhandled and the one that ends in an exception. A case that wants its result used must set
    // handled as well.
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override {
        messages.push_back(message);
        switch (message) {
        case WM_CREATE:
            if (failCreate) {
                // A result of -1 for WM_CREATE makes the system destroy the half-made window and
                // fail the creation.
                result = -1;
                handled = true;
            }
            break;
        case kAnswer:
            result = static_cast<LRESULT>(wParam * 2);
            handled = true;
            break;
        case kThrow:
            // Both outputs are set before the throw, so the test can tell whether values written
            // by a failed handler are still used.
            handled = true;
            result = 99;
            throw std::runtime_error("fault in a handler");
        default:
            break;
        }
    }

    // The binding is sampled inside the hook. Read after Destroy returns, the same values could
    // not show whether the object was unbound before the hook ran or only afterwards.
    void OnFinalMessage(HWND window) override {
        finalWindows.push_back(window);
        handleAtFinal = Handle();
        userDataAtFinal = GetWindowLongPtrW(window, GWLP_USERDATA);
    }

    // The style has no WS_VISIBLE, so nothing appears on screen. The class name is the same on
    // each call, so later windows share one registration.
    bool CreateHidden() {
        ui::WindowClassInfo windowClass;
        windowClass.name = L"WindowImplTestWindow";
        windowClass.style = CS_DBLCLKS;
        ui::WindowCreateInfo info;
        info.style = WS_POPUP;
        info.title = L"first";
        return Create(windowClass, info);
    }

    bool Received(UINT message) const {
        for (UINT m : messages) {
            if (m == message) {
                return true;
            }
        }
        return false;
    }

    // Read while Create is still running, so it must be set before CreateHidden is called.
    bool failCreate = false;
    std::vector<UINT> messages;
    std::vector<HWND> finalWindows;
    // This and userDataAtFinal start at 1 because the tests expect null and 0: a hook that never
    // ran would leave the 1 and fail the check.
    HWND handleAtFinal = reinterpret_cast<HWND>(1);
    LONG_PTR userDataAtFinal = 1;
};

// The buffer starts zeroed, so a failed call gives an empty string.
std::wstring ClassNameOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

TEST(WindowImplTest, WindowOfRegisteredClassRoutesMessagesToTheObject) {
    TestWindow window;
    ASSERT_TRUE(window.CreateHidden());
    HWND hwnd = window.Handle();
    ASSERT_NE(hwnd, nullptr);

    // The registered name is the given name behind a fixed prefix.
    EXPECT_EQ(ClassNameOf(hwnd), L"Linguarist_WindowImplTestWindow");
    EXPECT_EQ(GetClassLongPtrW(hwnd, GCL_STYLE) & CS_DBLCLKS, static_cast<ULONG_PTR>(CS_DBLCLKS));
    // The system sends WM_NCCREATE before CreateWindowExW returns a handle, so the object has to
    // be bound during the creation and not after it.
    EXPECT_TRUE(window.Received(WM_NCCREATE));
    EXPECT_TRUE(window.Received(WM_CREATE));

    EXPECT_EQ(SendMessageW(hwnd, kAnswer, 21, 0), 42);
    // Unhandled messages reach the object, then the default processing: the
    // title really changes.
    SetWindowTextW(hwnd, L"second");
    EXPECT_TRUE(window.Received(WM_SETTEXT));
    EXPECT_EQ(TextOf(hwnd), L"second");
    EXPECT_FALSE(window.CreateHidden()) << "one system window per object";

    // A second object of the same class reuses the registration.
    TestWindow other;
    ASSERT_TRUE(other.CreateHidden());
    EXPECT_NE(other.Handle(), hwnd);
    EXPECT_EQ(SendMessageW(other.Handle(), kAnswer, 5, 0), 10);
}

TEST(WindowImplTest, ExceptionInHandlerGivesDefaultProcessingAndWindowLivesOn) {
    TestWindow window;
    ASSERT_TRUE(window.CreateHidden());
    // DefWindowProc answers 0 to an unknown message; the handler's 99 is dropped.
    EXPECT_EQ(SendMessageW(window.Handle(), kThrow, 0, 0), 0);
    EXPECT_EQ(SendMessageW(window.Handle(), kAnswer, 4, 0), 8);
}

TEST(WindowImplTest, FinalMessageHookRunsOnceAfterDestructionWithObjectUnbound) {
    TestWindow window;
    ASSERT_TRUE(window.CreateHidden());
    HWND hwnd = window.Handle();

    // DestroyWindow delivers WM_DESTROY and WM_NCDESTROY before it returns, so the records can be
    // checked at once.
    EXPECT_TRUE(window.Destroy());
    ASSERT_EQ(window.finalWindows.size(), 1u);
    EXPECT_EQ(window.finalWindows[0], hwnd);
    EXPECT_TRUE(window.Received(WM_NCDESTROY));
    EXPECT_EQ(window.handleAtFinal, nullptr);
    EXPECT_EQ(window.userDataAtFinal, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(window.Exists());
    EXPECT_FALSE(window.Destroy());

    // The object can have a new system window afterwards.
    ASSERT_TRUE(window.CreateHidden());
    EXPECT_EQ(SendMessageW(window.Handle(), kAnswer, 1, 0), 2);
}

TEST(WindowImplTest, RefusedCreationLeavesObjectUnbound) {
    TestWindow window;
    window.failCreate = true;
    EXPECT_FALSE(window.CreateHidden());
    EXPECT_EQ(window.Handle(), nullptr);
    // The refused window did exist until WM_CREATE was answered, so its end is reported once even
    // though Create returned false.
    EXPECT_EQ(window.finalWindows.size(), 1u);

    window.failCreate = false;
    EXPECT_TRUE(window.CreateHidden());
}

// The inner scope ends the object while its window still exists. The copied handle is then the
// only way to ask the system about that window.
TEST(WindowImplTest, DestroyingTheObjectDestroysItsWindow) {
    HWND hwnd = nullptr;
    {
        TestWindow window;
        ASSERT_TRUE(window.CreateHidden());
        hwnd = window.Handle();
    }
    EXPECT_FALSE(IsWindow(hwnd));
}

// A dialog template in memory: a popup dialog with one push button (id 1).
std::vector<WORD> DialogTemplate() {
    std::vector<WORD> words;
    // The low word goes first, which is how a DWORD lies in memory on Windows.
    auto dword = [&](DWORD value) {
        words.push_back(LOWORD(value));
        words.push_back(HIWORD(value));
    };
    auto text = [&](const wchar_t* s) {
        for (; *s != 0; ++s) {
            words.push_back(static_cast<WORD>(*s));
        }
        words.push_back(0);
    };
    // DS_SETFONT obliges the template to carry a point size and a typeface name after the title.
    // Without the flag those words would be read as the start of the button item.
    dword(WS_POPUP | WS_CAPTION | DS_SETFONT); // style
    dword(0);                                  // extended style
    words.push_back(1);                        // items
    words.push_back(0);                        // x, y, cx, cy
    words.push_back(0);
    words.push_back(100);
    words.push_back(50);
    words.push_back(0); // no menu
    words.push_back(0); // the dialog class
    text(L"Test dialog");
    words.push_back(8); // font size
    text(L"MS Shell Dlg 2");
    // By here 39 words are written: 9 of header, 2 for menu and class, 12 for the title, 1 for the
    // font size and 15 for the typeface. One word of padding makes 40, so the item starts at byte
    // 80.
    if (words.size() % 2 != 0) {
        words.push_back(0); // items start on a DWORD boundary
    }
    dword(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
    dword(0);
    words.push_back(10);
    words.push_back(10);
    words.push_back(50);
    words.push_back(14);
    words.push_back(1); // control id
    // 0xFFFF says that the next word is the number of a predefined class and not the first
    // character of a class name.
    words.push_back(0xFFFF);
    words.push_back(0x0080); // the Button class
    text(L"OK");
    words.push_back(0); // no creation data
    return words;
}

class TestDialog : public ui::WindowImpl {
public:
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override {
        switch (message) {
        case WM_INITDIALOG:
            initialised = true;
            // Works only if the object already has its handle when WM_INITDIALOG arrives. The
            // dialog's controls exist by then.
            buttonAtInit = GetDlgItem(Handle(), 1);
            result = TRUE;
            handled = true;
            break;
        case kAnswer:
            result = static_cast<LRESULT>(wParam + 1000);
            handled = true;
            break;
        // A dialog procedure returns the brush for this message directly, while an ordinary result
        // travels through DWLP_MSGRESULT. Both ways are tested.
        case WM_CTLCOLORDLG:
            result = reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
            handled = true;
            break;
        default:
            break;
        }
    }

    void OnFinalMessage(HWND window) override { finalWindow = window; }

    bool initialised = false;
    HWND buttonAtInit = nullptr;
    HWND finalWindow = nullptr;
};

TEST(WindowImplTest, ModelessDialogIsBoundAtInitDialogAndReturnsResults) {
    const std::vector<WORD> words = DialogTemplate();
    TestDialog dialog;
    ASSERT_TRUE(dialog.CreateModelessDialog(reinterpret_cast<const DLGTEMPLATE*>(words.data()), nullptr));
    HWND hwnd = dialog.Handle();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(dialog.IsDialog());
    EXPECT_TRUE(dialog.initialised);
    EXPECT_NE(dialog.buttonAtInit, nullptr);
    EXPECT_FALSE(IsWindowVisible(hwnd)) << "the template has no WS_VISIBLE";

    // A handled message's result reaches the sender through DWLP_MSGRESULT...
    EXPECT_EQ(SendMessageW(hwnd, kAnswer, 7, 0), 1007);
    // ...and a colour message returns its brush directly.
    HDC dc = GetDC(hwnd);
    EXPECT_EQ(SendMessageW(hwnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)),
              reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(hwnd, dc);
    // An unhandled one gets the dialog manager's processing.
    SetWindowTextW(hwnd, L"Renamed");
    EXPECT_EQ(TextOf(hwnd), L"Renamed");

    EXPECT_TRUE(dialog.Destroy());
    EXPECT_EQ(dialog.finalWindow, hwnd);
    EXPECT_EQ(dialog.Handle(), nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
}

} // namespace

namespace {

// Answers kAnswer; counts the clicks its button children report.
class AttachedWindow : public ui::WindowImpl {
public:
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result, bool& handled) override {
        if (message == kAnswer) {
            result = static_cast<LRESULT>(wParam * 2);
            handled = true;
        } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            // handled is left as it came, so the click is counted without being taken from the
            // window's own procedure.
            ++clicks;
        }
    }
    void OnFinalMessage(HWND window) override { finalWindows.push_back(window); }

    int clicks = 0;
    std::vector<HWND> finalWindows;
};

} // namespace

TEST(WindowImplTest, AttachedWindowKeepsItsOwnProcedureForWhatTheObjectLeaves) {
    HWND edit = CreateWindowExW(0, L"EDIT", L"typed", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    AttachedWindow window;
    ASSERT_TRUE(window.Attach(edit));
    EXPECT_FALSE(window.Attach(edit)) << "one window per object";
    EXPECT_EQ(SendMessageW(edit, kAnswer, 21, 0), 42);
    // The edit control's own procedure still answers.
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), 5);

    EXPECT_TRUE(window.Detach());
    EXPECT_FALSE(window.Exists());
    // After Detach the message meets only the edit control, which has no answer of 42 for it.
    EXPECT_NE(SendMessageW(edit, kAnswer, 21, 0), 42);
    EXPECT_TRUE(IsWindow(edit)) << "an attached window is not the object's to destroy";

    // Destroyed while attached: the object lets go and hears of it once.
    ASSERT_TRUE(window.Attach(edit));
    // The window is destroyed from outside, not through the object, which learns of it from the
    // messages of the destruction.
    DestroyWindow(edit);
    EXPECT_FALSE(window.Exists());
    ASSERT_EQ(window.finalWindows.size(), 1u);
    EXPECT_EQ(window.finalWindows[0], edit);
}

// A push button reports its click to its parent as WM_COMMAND, so a plain STATIC window with an
// attached object serves as the listener.
TEST(WindowImplTest, SuperclassOfSystemButtonStillClicks) {
    AttachedWindow parent;
    HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent.Attach(host));

    // Nothing is overridden, so painting, text and clicking all depend on the messages reaching
    // the BUTTON procedure.
    class Button : public ui::WindowImpl {};
    Button button;
    ui::WindowClassInfo windowClass;
    windowClass.name = L"WindowImplTestButton";
    windowClass.baseClass = L"BUTTON";
    ui::WindowCreateInfo info;
    info.style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
    info.title = L"press";
    info.x = 0;
    info.y = 0;
    info.width = 50;
    info.height = 20;
    info.parent = host;
    ASSERT_TRUE(button.Create(windowClass, info));
    EXPECT_EQ(ClassNameOf(button.Handle()), L"Linguarist_WindowImplTestButton");
    EXPECT_EQ(TextOf(button.Handle()), L"press");
    // BM_CLICK simulates a press and a release, and the button notifies its parent before the call
    // returns. Were the base procedure bypassed, the count would stay 0.
    SendMessageW(button.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(parent.clicks, 1);
    button.Destroy();
    DestroyWindow(host);
}
