#pragma once
#include <windows.h>

namespace ui {

// A window that wants to see messages before they are translated and
// dispatched (to apply its accelerators and dialog keyboard navigation)
// registers a filter while its system window exists.
class MessageFilter {
public:
    virtual ~MessageFilter() = default;

    // True when the filter consumed the message; it is then neither offered to
    // other filters nor dispatched. `accelerators` is the program's table.
    virtual bool FilterMessage(MSG& message, HACCEL accelerators) = 0;
};

// The registry is used on the user-interface thread only; filters are not owned.
// A filter registered twice is kept once.
void RegisterMessageFilter(MessageFilter* filter);
void UnregisterMessageFilter(MessageFilter* filter);

// Offers the message to the registered filters, the most recently registered
// first, until one consumes it. A filter may register or unregister filters
// (itself included) while it runs; one unregistered in the meantime is not
// offered the message any more.
bool OfferToMessageFilters(MSG& message, HACCEL accelerators);

} // namespace ui
