// Ease curves: linear and the in, out and in-out forms of the classic families (Robert Penner's
// equations). ease(e, t) maps progress t in [0, 1] to eased progress; 0 -> 0 and 1 -> 1, with
// back and elastic overshooting on the way.
#pragma once

namespace gloop {

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};

float ease(Ease e, float t);

} // namespace gloop
