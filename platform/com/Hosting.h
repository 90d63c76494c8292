// The interface through which a host places a control's window in its own.
#pragma once

#include "platform/com/Com.h"

class QWidget;

namespace com {

// The control fills parent and follows its size; Show and Hide act on the control's window; in design
// mode the control does nothing a host's designer should not see.
class IHostedControl : public IUnknown {
public:
    virtual HRESULT SetParentWidget(QWidget* parent) = 0;
    virtual HRESULT Show() = 0;
    virtual HRESULT Hide() = 0;
    virtual HRESULT SetDesignMode(int32_t designing) = 0;

protected:
    ~IHostedControl() = default;
};

} // namespace com
