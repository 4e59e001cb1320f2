// One pass of a separable gaussian blur: nine taps along `texel` (one texel of the source in the
// pass's direction), weighted for a standard deviation of `sigma` texels.
#version 440

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texel;
    float sigma;
};

layout(binding = 1) uniform sampler2D source;

void main() {
    float s = max(sigma, 0.05);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -4; i <= 4; ++i) {
        float w = exp(-float(i * i) / (2.0 * s * s));
        sum += w * texture(source, qt_TexCoord0 + float(i) * texel);
        total += w;
    }
    fragColor = sum / total * qt_Opacity;
}
