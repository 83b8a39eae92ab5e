#pragma once
// The filter panel and the protocol through which it reports. The panel's smallest form for now:
// the popover field and the adoption can be declared; the panel comes with the filter panel.

#include <cstdint>

class FIlterViewControllerDelegate {
public:
    virtual ~FIlterViewControllerDelegate() = default;
    // A catalogue index, 0 to 8.
    virtual void changeFilterWithButtonTag(int64_t tag) = 0;
};

class FIlterViewController {
public:
    FIlterViewController() = default;
};
