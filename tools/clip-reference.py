#!/usr/bin/python3
"""Reference forward pass of CLIP (a ViT image tower and a causal text tower) in PyTorch.

Written from the published architecture, for checking our own runtime without real weights:

  clip-reference.py fixture DIR   a tiny random checkpoint in the Hugging Face layout
                                  (DIR/tiny.mlpackage) and DIR/expected.json: images, the
                                  pictures prepared from them, token lists and the embeddings
                                  the reference computes for them (float64).
  clip-reference.py vitb32 DIR    a random checkpoint of ViT-B/32 size (DIR/vitb32.mlpackage)
                                  and the same weights exported to ONNX (DIR/image.onnx,
                                  DIR/text.onnx), for the benchmark.

The checkpoint layout is Hugging Face's: config.json (text_config, vision_config,
projection_dim) and model.safetensors with both towers.
"""

import json
import math
import os
import struct
import sys

import numpy as np
import torch
import torch.nn.functional as F

# ---------------------------------------------------------------------------------------------
# Checkpoint layout


def tower_names(kind, cfg):
    """(name, shape) of every tensor one tower reads."""
    d, f = cfg["hidden_size"], cfg["intermediate_size"]
    out = []
    if kind == "vision":
        p, c, s = cfg["patch_size"], cfg["num_channels"], cfg["image_size"]
        n = (s // p) ** 2 + 1
        out += [("vision_model.embeddings.class_embedding", [d]),
                ("vision_model.embeddings.patch_embedding.weight", [d, c, p, p]),
                ("vision_model.embeddings.position_embedding.weight", [n, d]),
                ("vision_model.pre_layrnorm.weight", [d]),
                ("vision_model.pre_layrnorm.bias", [d])]
        pre = "vision_model."
    else:
        out += [("text_model.embeddings.token_embedding.weight", [cfg["vocab_size"], d]),
                ("text_model.embeddings.position_embedding.weight",
                 [cfg["max_position_embeddings"], d])]
        pre = "text_model."
    for i in range(cfg["num_hidden_layers"]):
        L = f"{pre}encoder.layers.{i}."
        for norm in ("layer_norm1", "layer_norm2"):
            out += [(L + norm + ".weight", [d]), (L + norm + ".bias", [d])]
        for proj in ("q_proj", "k_proj", "v_proj", "out_proj"):
            out += [(L + f"self_attn.{proj}.weight", [d, d]), (L + f"self_attn.{proj}.bias", [d])]
        out += [(L + "mlp.fc1.weight", [f, d]), (L + "mlp.fc1.bias", [f]),
                (L + "mlp.fc2.weight", [d, f]), (L + "mlp.fc2.bias", [d])]
    final = "post_layernorm" if kind == "vision" else "final_layer_norm"
    out += [(pre + final + ".weight", [d]), (pre + final + ".bias", [d])]
    return out


def random_weights(config, generator, scale):
    """Random weights: norms near one, everything else small and centred."""
    weights = {}
    proj = config["projection_dim"]
    for kind, cfg in (("vision", config["vision_config"]), ("text", config["text_config"])):
        for name, shape in tower_names(kind, cfg):
            if "norm" in name and name.endswith(".weight"):
                t = 1.0 + 0.1 * torch.randn(shape, generator=generator, dtype=torch.float64)
            elif "embeddings." in name and "patch" not in name:
                t = 0.5 * torch.randn(shape, generator=generator, dtype=torch.float64)
            else:
                fan_in = shape[-1] if len(shape) == 2 else (int(np.prod(shape[1:])) if len(shape) > 1 else 1)
                std = scale / math.sqrt(fan_in) if len(shape) > 1 else 0.1
                t = std * torch.randn(shape, generator=generator, dtype=torch.float64)
            weights[name] = t
        d = cfg["hidden_size"]
        projection = "visual_projection.weight" if kind == "vision" else "text_projection.weight"
        weights[projection] = torch.randn([proj, d], generator=generator,
                                          dtype=torch.float64) / math.sqrt(d)
    return weights


DTYPES = {torch.float32: "F32", torch.float16: "F16", torch.bfloat16: "BF16", torch.int64: "I64"}


def write_safetensors(path, tensors):
    """tensors: list of (name, torch tensor in its stored dtype)."""
    header, blobs, offset = {"__metadata__": {"format": "pt"}}, [], 0
    for name, t in tensors:
        if t.dtype == torch.bfloat16:
            raw = t.contiguous().view(torch.int16).numpy().tobytes()
        else:
            raw = t.contiguous().numpy().tobytes()
        header[name] = {"dtype": DTYPES[t.dtype], "shape": list(t.shape),
                        "data_offsets": [offset, offset + len(raw)]}
        blobs.append(raw)
        offset += len(raw)
    text = json.dumps(header, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 8)
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(text)))
        f.write(text)
        for raw in blobs:
            f.write(raw)


def store(weights, config, dtypes, path):
    """Writes the checkpoint and returns the weights as stored (rounded to their dtype)."""
    stored, tensors = {}, []
    for i, (name, t) in enumerate(weights.items()):
        dtype = dtypes[i % len(dtypes)]
        s = t.to(dtype)
        tensors.append((name, s))
        stored[name] = s.to(torch.float64)
    v, t = config["vision_config"], config["text_config"]
    n = (v["image_size"] // v["patch_size"]) ** 2 + 1
    tensors.append(("vision_model.embeddings.position_ids", torch.arange(n).unsqueeze(0)))
    tensors.append(("text_model.embeddings.position_ids",
                    torch.arange(t["max_position_embeddings"]).unsqueeze(0)))
    tensors.append(("logit_scale", torch.tensor(math.log(1 / 0.07), dtype=torch.float32)))
    write_safetensors(path, tensors)
    return stored


# ---------------------------------------------------------------------------------------------
# The forward pass


def activation(name):
    if name == "quick_gelu":
        return lambda x: x * torch.sigmoid(1.702 * x)
    if name == "gelu":
        return lambda x: F.gelu(x)
    raise ValueError(name)


def encoder_layer(x, w, prefix, cfg, causal):
    """Pre-norm transformer block: x + attention(norm1(x)), then x + mlp(norm2(x))."""
    n, d = x.shape[-2], cfg["hidden_size"]
    heads = cfg["num_attention_heads"]
    hd = d // heads
    eps = cfg["layer_norm_eps"]
    act = activation(cfg["hidden_act"])

    def linear(v, name):
        return v @ w[prefix + name + ".weight"].T + w[prefix + name + ".bias"]

    h = F.layer_norm(x, (d,), w[prefix + "layer_norm1.weight"], w[prefix + "layer_norm1.bias"], eps)
    q = linear(h, "self_attn.q_proj") * hd ** -0.5
    k = linear(h, "self_attn.k_proj")
    v = linear(h, "self_attn.v_proj")
    split = lambda t: t.reshape(*t.shape[:-1], heads, hd).transpose(-3, -2)
    q, k, v = split(q), split(k), split(v)
    scores = q @ k.transpose(-1, -2)
    if causal:
        position = torch.arange(n)
        mask = position[None, :] > position[:, None]
        scores = scores.masked_fill(mask, float("-inf"))
    attended = torch.softmax(scores, dim=-1) @ v
    attended = attended.transpose(-3, -2).reshape(*x.shape[:-1], d)
    x = x + linear(attended, "self_attn.out_proj")
    h = F.layer_norm(x, (d,), w[prefix + "layer_norm2.weight"], w[prefix + "layer_norm2.bias"], eps)
    return x + linear(act(linear(h, "mlp.fc1")), "mlp.fc2")


def image_forward(pixels, w, cfg):
    """pixels: [batch, 3, size, size], normalised. Returns the projected embeddings."""
    d, p = cfg["hidden_size"], cfg["patch_size"]
    x = F.conv2d(pixels, w["vision_model.embeddings.patch_embedding.weight"], stride=p)
    x = x.flatten(2).transpose(1, 2)
    cls = w["vision_model.embeddings.class_embedding"].expand(x.shape[0], 1, d)
    x = torch.cat([cls, x], dim=1) + w["vision_model.embeddings.position_embedding.weight"]
    eps = cfg["layer_norm_eps"]
    x = F.layer_norm(x, (d,), w["vision_model.pre_layrnorm.weight"],
                     w["vision_model.pre_layrnorm.bias"], eps)
    for i in range(cfg["num_hidden_layers"]):
        x = encoder_layer(x, w, f"vision_model.encoder.layers.{i}.", cfg, causal=False)
    pooled = F.layer_norm(x[:, 0], (d,), w["vision_model.post_layernorm.weight"],
                          w["vision_model.post_layernorm.bias"], eps)
    return pooled @ w["visual_projection.weight"].T


def pooled_position(ids, end_token):
    """The original checkpoints (end token 2) pool at the highest id; others at the first end token."""
    if end_token == 2:
        return ids.argmax(dim=-1)
    return (ids == end_token).int().argmax(dim=-1)


def text_forward(ids, w, cfg):
    """ids: [batch, n] int64. Returns the projected embeddings."""
    d, n = cfg["hidden_size"], ids.shape[-1]
    x = w["text_model.embeddings.token_embedding.weight"][ids]
    x = x + w["text_model.embeddings.position_embedding.weight"][:n]
    for i in range(cfg["num_hidden_layers"]):
        x = encoder_layer(x, w, f"text_model.encoder.layers.{i}.", cfg, causal=True)
    x = F.layer_norm(x, (d,), w["text_model.final_layer_norm.weight"],
                     w["text_model.final_layer_norm.bias"], cfg["layer_norm_eps"])
    pos = pooled_position(ids, cfg.get("eos_token_id", 2))
    pooled = x[torch.arange(x.shape[0]), pos]
    return pooled @ w["text_projection.weight"].T


# ---------------------------------------------------------------------------------------------
# Picture preparation: scale keeping the aspect ratio until the shorter side fits, cut the centre.


def prepare(rgba, size):
    """rgba: uint8 [h, w, 4] -> uint8 [size, size, 4]."""
    h, w = rgba.shape[:2]
    factor = max(size / w, size / h)
    sw, sh = max(size, round(w * factor)), max(size, round(h * factor))
    t = torch.from_numpy(rgba.astype(np.float64)).permute(2, 0, 1).unsqueeze(0)
    t = F.interpolate(t, size=(sh, sw), mode="bilinear", antialias=True, align_corners=False)
    x0, y0 = (sw - size) // 2, (sh - size) // 2
    t = t[0, :, y0:y0 + size, x0:x0 + size]
    return torch.round(t).clamp(0, 255).to(torch.uint8).permute(1, 2, 0).numpy()


def normalise(rgba, mean, std):
    t = torch.from_numpy(rgba[:, :, :3].astype(np.float64) / 255.0).permute(2, 0, 1)
    return ((t - torch.tensor(mean, dtype=torch.float64)[:, None, None]) /
            torch.tensor(std, dtype=torch.float64)[:, None, None]).unsqueeze(0)


# ---------------------------------------------------------------------------------------------


TINY = {
    "architectures": ["CLIPModel"],
    "model_type": "clip",
    "projection_dim": 12,
    "text_config": {"hidden_size": 16, "intermediate_size": 36, "num_attention_heads": 2,
                    "num_hidden_layers": 2, "max_position_embeddings": 77, "vocab_size": 50,
                    "hidden_act": "gelu", "layer_norm_eps": 1e-5, "eos_token_id": 2},
    "vision_config": {"hidden_size": 24, "intermediate_size": 40, "num_attention_heads": 3,
                      "num_hidden_layers": 2, "image_size": 32, "patch_size": 8,
                      "num_channels": 3, "hidden_act": "quick_gelu", "layer_norm_eps": 1e-5},
}
TINY_PREPROCESSOR = {"image_mean": [0.5, 0.4, 0.3], "image_std": [0.2, 0.25, 0.3]}


def fixture(out):
    g = torch.Generator().manual_seed(20240611)
    package = os.path.join(out, "tiny.mlpackage")
    os.makedirs(package, exist_ok=True)
    with open(os.path.join(package, "config.json"), "w") as f:
        json.dump(TINY, f, indent=2)
    with open(os.path.join(package, "preprocessor_config.json"), "w") as f:
        json.dump(TINY_PREPROCESSOR, f, indent=2)
    weights = random_weights(TINY, g, scale=1.5)
    w = store(weights, TINY, [torch.float32, torch.float16, torch.bfloat16],
              os.path.join(package, "model.safetensors"))

    v, t = TINY["vision_config"], TINY["text_config"]
    size = v["image_size"]
    rng = np.random.default_rng(7)
    pictures = []
    noise = rng.integers(0, 256, (size, size, 4), dtype=np.uint8)
    noise[:, :, 3] = 255
    pictures.append(noise)
    yy, xx = np.mgrid[0:size, 0:size]
    gradient = np.stack([xx * 8, yy * 8, (xx + yy) * 4, np.full_like(xx, 255)], -1).clip(0, 255)
    pictures.append(gradient.astype(np.uint8))
    for h, wd in ((40, 48), (30, 20), (33, 70)):
        p = rng.integers(0, 256, (h, wd, 4), dtype=np.uint8)
        p[:, :, 3] = 255
        pictures.append(p)

    images = []
    for p in pictures:
        prepared = prepare(p, size)
        pixels = normalise(prepared, TINY_PREPROCESSOR["image_mean"], TINY_PREPROCESSOR["image_std"])
        emb = image_forward(pixels, w, v)[0]
        images.append({"width": int(p.shape[1]), "height": int(p.shape[0]),
                       "rgba": p.tobytes().hex(), "prepared": prepared.tobytes().hex(),
                       "embedding": [float(x) for x in emb]})

    vocab, start, end = t["vocab_size"], 48, 49
    lists = [[start, 5, 17, 3, end], [start, end], [start] + list(range(1, 21)) + [end],
             [start] + [(7 * i) % 47 + 1 for i in range(75)] + [end], [0] * 77]
    texts = []
    for ids in lists:
        ids = ids + [0] * (77 - len(ids))
        emb = text_forward(torch.tensor([ids]), w, t)[0]
        texts.append({"ids": ids, "embedding": [float(x) for x in emb]})
    assert max(max(x["ids"]) for x in texts) < vocab

    with open(os.path.join(out, "expected.json"), "w") as f:
        json.dump({"images": images, "texts": texts}, f)


VITB32 = {
    "architectures": ["CLIPModel"],
    "model_type": "clip",
    "projection_dim": 512,
    "text_config": {"hidden_size": 512, "intermediate_size": 2048, "num_attention_heads": 8,
                    "num_hidden_layers": 12, "max_position_embeddings": 77,
                    "vocab_size": 49408, "hidden_act": "quick_gelu", "layer_norm_eps": 1e-5,
                    "eos_token_id": 2},
    "vision_config": {"hidden_size": 768, "intermediate_size": 3072, "num_attention_heads": 12,
                      "num_hidden_layers": 12, "image_size": 224, "patch_size": 32,
                      "num_channels": 3, "hidden_act": "quick_gelu", "layer_norm_eps": 1e-5},
}


class Tower(torch.nn.Module):
    def __init__(self, weights, cfg, forward):
        super().__init__()
        self.names = list(weights)
        for i, name in enumerate(self.names):
            self.register_buffer(f"w{i}", weights[name].to(torch.float32))
        self.cfg, self.fn = cfg, forward

    def forward(self, x):
        w = {name: getattr(self, f"w{i}") for i, name in enumerate(self.names)}
        return self.fn(x, w, self.cfg)


def vitb32(out):
    g = torch.Generator().manual_seed(1)
    package = os.path.join(out, "vitb32.mlpackage")
    os.makedirs(package, exist_ok=True)
    with open(os.path.join(package, "config.json"), "w") as f:
        json.dump(VITB32, f, indent=2)
    weights = random_weights(VITB32, g, scale=1.0)
    w = store(weights, VITB32, [torch.float32], os.path.join(package, "model.safetensors"))
    image = Tower(w, VITB32["vision_config"], image_forward).eval()
    text = Tower(w, VITB32["text_config"], text_forward).eval()
    size = VITB32["vision_config"]["image_size"]
    with torch.no_grad():
        torch.onnx.export(image, torch.zeros(1, 3, size, size), os.path.join(out, "image.onnx"),
                          input_names=["pixel_values"], output_names=["image_embeds"],
                          opset_version=17)
        torch.onnx.export(text, torch.zeros(1, 77, dtype=torch.int64),
                          os.path.join(out, "text.onnx"), input_names=["input_ids"],
                          output_names=["text_embeds"], dynamic_axes={"input_ids": {1: "n"}},
                          opset_version=17)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("fixture", "vitb32"):
        sys.exit(__doc__)
    os.makedirs(sys.argv[2], exist_ok=True)
    torch.set_grad_enabled(False)
    (fixture if sys.argv[1] == "fixture" else vitb32)(sys.argv[2])


if __name__ == "__main__":
    main()
