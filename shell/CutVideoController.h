#pragma once
// The trim panel and the protocol through which it reports. The panel's smallest form for now:
// the popover field and the adoption can be declared; the panel comes with the trim panel.

class CutVideoControllerDelegate {
public:
    virtual ~CutVideoControllerDelegate() = default;
    // A start and a length, in seconds.
    virtual void cutVideoWithStartTimeWithCutLenght(double startTime, double length) = 0;
};

class CutVideoController {
public:
    CutVideoController() = default;
};
