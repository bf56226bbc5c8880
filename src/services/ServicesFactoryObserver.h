#pragma once
#include "locale/Observer.h"

namespace services {

// Told when the registry's current service changes (on the user-interface thread).
class ServicesFactoryObserver : public locale::Observer {
public:
    virtual void OnServiceChanged() = 0;
};

} // namespace services
