// ONNX Runtime's CPU provider on the same ViT-B/32-sized CLIP towers as bench_clip: the image
// encoder per picture at batch 1 and the text encoder for a short prompt, at a given thread
// count. Usage: node clip-ort.js DIR THREADS (DIR holds image.onnx and text.onnx).
// As one of several callers: node clip-ort.js DIR THREADS START_MS SECONDS runs the image encoder
// from the moment START_MS (milliseconds since the epoch) for SECONDS and prints how many
// pictures it finished (a session runs on its caller's thread, so callers are processes).
const ort = require('onnxruntime-node');
const path = require('path');

async function time(session, feeds, seconds) {
  for (let i = 0; i < 3; i++) await session.run(feeds); // warm-up
  const times = [];
  const end = process.hrtime.bigint() + BigInt(Math.round(seconds * 1e9));
  while (process.hrtime.bigint() < end || times.length < 10) {
    const start = process.hrtime.bigint();
    await session.run(feeds);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  return {mean: times.reduce((a, b) => a + b, 0) / times.length, median: times[times.length >> 1],
          min: times[0], runs: times.length};
}

async function caller(image, feeds, start, seconds) {
  await warm(image, feeds);
  while (Date.now() < start) await new Promise((resolve) => setTimeout(resolve, 1));
  let done = 0;
  while (Date.now() < start + seconds * 1000) {
    await image.run(feeds);
    done++;
  }
  console.log(`ort-caller: ${done} pictures in ${seconds} s`);
}

async function warm(session, feeds) {
  for (let i = 0; i < 2; i++) await session.run(feeds);
}

async function main() {
  const [dir, threadText, startText, secondsText] = process.argv.slice(2);
  const threads = Number(threadText);
  const options = {executionProviders: ['cpu'], intraOpNumThreads: threads, interOpNumThreads: 1,
                   graphOptimizationLevel: 'all', executionMode: 'sequential'};
  const image = await ort.InferenceSession.create(path.join(dir, 'image.onnx'), options);
  const pixels = new Float32Array(3 * 224 * 224).map((_, i) => Math.sin(i) * 1.5);
  if (startText) {
    const feeds = {pixel_values: new ort.Tensor('float32', pixels, [1, 3, 224, 224])};
    return caller(image, feeds, Number(startText), Number(secondsText));
  }
  const text = await ort.InferenceSession.create(path.join(dir, 'text.onnx'), options);
  const prompt = [49406, 320, 1125, 539, 320, 2368, 49407];
  const padded = prompt.concat(new Array(77 - prompt.length).fill(0));
  const ids = (list) => new ort.Tensor('int64', BigInt64Array.from(list.map(BigInt)), [1, list.length]);

  const results = {
    image: await time(image, {pixel_values: new ort.Tensor('float32', pixels, [1, 3, 224, 224])}, 3),
    text77: await time(text, {input_ids: ids(padded)}, 2),
    text7: await time(text, {input_ids: ids(prompt)}, 2),
  };
  const first = (await text.run({input_ids: ids(padded)})).text_embeds.data;
  console.log(`ort: text embedding starts ${Array.from(first.slice(0, 4), (v) => v.toFixed(5)).join(' ')}`);
  const rss = process.resourceUsage().maxRSS / 1024;
  console.log(`ort: ${threads} intra-op threads`);
  const line = (name, r) => console.log(`ort: ${name} min ${r.min.toFixed(2)} ms, median ${r.median.toFixed(2)} ms (${r.runs} runs)`);
  line('image encoder        ', results.image);
  line('text encoder, 77 ids ', results.text77);
  line('text encoder, 7 ids  ', results.text7);
  console.log(`ort: peak resident memory ${rss.toFixed(0)} MB`);
}

main().catch((error) => { console.error(error); process.exit(1); });
