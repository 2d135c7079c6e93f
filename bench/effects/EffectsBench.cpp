// Image-effect kernels on a 720 x 1280 frame, each pass against one plain copy of the same frame
// (BM_PlainCopy) in the same run; the ratio is printed as the counter "x_copy" once the plain
// copy has run (it runs first). Large frames are split into row bands over the worker pool (as
// many lanes as the process may use CPUs: pin it with taskset to measure one core); the loops
// are portable C++ left to the compiler's auto-vectoriser, and hand-written AVX2 loops for the
// passes that sample at scattered positions (radial blur, waves, ring wave) where the CPU has it.
//   BM_Kernel/<shader pass>  one pass over the full frame (the bloom and blur passes at the
//                            buffer sizes their effects use)
//   BM_BlurEffect            the whole masked blur (downsample, 3 iterations, final mix)
//   BM_BloomEffect           the whole fast bloom (quarter size, 1 iteration)
//   BM_CaptureJpeg           a full camera capture to JPEG bytes (render, read back, encode)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Material.h"
#include "platform/engine/Player.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"

using namespace engine;

namespace {

constexpr int32_t kW = 720, kH = 1280;
double g_copyMs = 0.0;

std::shared_ptr<RenderTexture> Frame(int32_t w = kW, int32_t h = kH) {
  auto rt = std::make_shared<RenderTexture>(w, h);
  rt->Create();
  uint32_t seed = 12345;
  for (auto& b : rt->pixels()) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return rt;
}

void Report(benchmark::State& state, double ms) {
  state.counters["ms"] = ms;
  if (g_copyMs > 0.0) state.counters["x_copy"] = ms / g_copyMs;
}

template <class F>
double TimeMs(benchmark::State& state, F&& f) {
  double total = 0.0;
  int64_t n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  return n > 0 ? total / static_cast<double>(n) : 0.0;
}

void BM_PlainCopy(benchmark::State& state) {
  auto src = Frame(), dst = Frame();
  g_copyMs = TimeMs(state, [&] { Graphics::Blit(src.get(), dst.get()); });
  state.counters["ms"] = g_copyMs;
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->MinTime(0.5);

struct Case {
  const char* shader;
  int32_t pass;
  int32_t srcDiv;  // source size divider
  int32_t dstDiv;  // destination size divider
  bool taps;
};

void BM_Kernel(benchmark::State& state, Case c) {
  auto src = Frame(kW / c.srcDiv, kH / c.srcDiv);
  auto dst = Frame(kW / c.dstDiv, kH / c.dstDiv);
  auto mat = std::make_shared<Material>(Shader::Find(c.shader));
  mat->SetVector("_Parameter", Vector4(1.0f, 0.0f, 0.1f, 0.2f));
  mat->SetFloat("_CenterX", 0.5f);
  mat->SetFloat("_CenterY", 0.5f);
  mat->SetFloat("_Strength", 1.0f);
  mat->SetFloat("_Speed", 10.0f);
  mat->SetFloat("_Amplitude", 0.05f);
  mat->SetFloat("_distanceFactor", 60.0f);
  mat->SetFloat("_timeFactor", -20.0f);
  mat->SetFloat("_totalFactor", 20.0f);
  mat->SetFloat("_waveWidth", 1.0f);
  mat->SetFloat("_curWaveDis", 0.5f);
  mat->SetVector("_startPos", Vector4(0.5f, 0.5f, 0, 0));
  mat->SetFloat("_Range", 0.5f);
  mat->color(Color(0.71f, 0.71f, 0.71f, 0.71f));
  auto quarter = Frame(kW / 4, kH / 4);
  mat->SetTexture("_SrcTex", quarter);
  mat->SetTexture("_Bloom", quarter);
  mat->SetTexture("_MaskTex", Frame(256, 256));
  const std::vector<Vector2> taps{{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  double ms = TimeMs(state, [&] {
    if (c.taps) {
      Graphics::BlitMultiTap(src.get(), dst.get(), mat.get(), taps);
    } else {
      Graphics::Blit(src.get(), dst.get(), mat.get(), c.pass);
    }
  });
  Report(state, ms);
}

BENCHMARK_CAPTURE(BM_Kernel, gray, Case{"Hidden/ImageEffects/Gray", 0, 1, 1, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, fade, Case{"qirn/camera/simplefade", 0, 1, 1, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, shadow_tint, Case{"Shadow/ShadowMat", 0, 1, 1, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, screenshot_copy, Case{"qirn/tool/Screenshot", 0, 1, 1, false})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, waves, Case{"Hidden/ImageEffects/Waves", 0, 1, 1, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, ring_wave, Case{"Hidden/ImageEffects/Waves2", 0, 1, 1, false})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, radial_blur_6tap, Case{"Hidden/ImageEffects/RadialBlur", 0, 1, 1, false})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, blur_final_mix, Case{"Hidden/ImageEffects/BlurFinal", 0, 1, 1, false})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, blur_4tap_downsample, Case{"Hidden/ImageEffects/Simpleblur", 0, 1, 4, true})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, blur_4tap_quarter, Case{"Hidden/ImageEffects/Simpleblur", 0, 4, 4, true})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, bloom_downsample, Case{"Hidden/ImageEffects/FastBloom", 1, 1, 4, false})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, bloom_blur_v_quarter, Case{"Hidden/ImageEffects/FastBloom", 2, 4, 4, false})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, bloom_blur_h_quarter, Case{"Hidden/ImageEffects/FastBloom", 3, 4, 4, false})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, bloom_final, Case{"Hidden/ImageEffects/FastBloom", 0, 1, 1, false})
    ->Unit(benchmark::kMillisecond);
// A full-frame 7-tap blur pass, for comparison with the multi-tap goal.
BENCHMARK_CAPTURE(BM_Kernel, bloom_blur_v_full, Case{"Hidden/ImageEffects/FastBloom", 2, 1, 1, false})
    ->Unit(benchmark::kMillisecond);

void BM_CaptureJpeg(benchmark::State& state) {
  Player::Boot(ClockMode::Virtual);
  Screen::SetResolution(kW, kH);
  GameObject* camGo = GameObject::Create("cam");
  camGo->transform()->position(Vector3(0, 5, -8));
  camGo->transform()->LookAt(Vector3(0, 0, 0));
  auto* cam = camGo->AddComponent<Camera>();
  cam->clearFlags(CameraClearFlags::SolidColor);
  cam->enabled(false);
  for (int i = 0; i < 40; ++i) {
    GameObject* g = GameObject::CreatePrimitive(PrimitiveType::Cube);
    g->transform()->position(Vector3(static_cast<float>(i % 10) - 5.0f, 0, static_cast<float>(i / 10)));
    g->transform()->localScale(Vector3(0.6f, 0.8f, 0.4f));
  }
  size_t bytes = 0;
  double ms = TimeMs(state, [&] {
    auto rt = std::make_shared<RenderTexture>(kW, kH);
    cam->targetTexture(rt);
    cam->Render();
    Texture2D tex(kW, kH);
    RenderTexture::active(rt.get());
    tex.ReadPixels(Rect(0, 0, kW, kH), 0, 0);
    RenderTexture::active(nullptr);
    bytes = tex.EncodeToJPG().size();
  });
  state.counters["ms"] = ms;
  state.counters["jpeg_kB"] = static_cast<double>(bytes) / 1024.0;
  Player::Shutdown();
}
BENCHMARK(BM_CaptureJpeg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
