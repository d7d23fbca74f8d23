// The page around the show: the dialogue in a text-mode look, the picture on a 4:3 canvas, the
// sound through an AudioWorklet, keys to the stand-in's keyboard controller as set-1 codes.
//
// index.html?answers=K1,K2,...        answers the dialogue's first questions (a character or esc)
// index.html?answers=...&frame=N      runs in virtual time up to frame N and shows it; then
//                                     document.title = "frame N <pixels CRC-32> <DAC CRC-32>"
// ...&audio=S                         adds the CRC-32 of the first S seconds of sound (5th field)
'use strict';

const FRAME_HZ = 25175000 / (800 * 449);
const AUDIO_RATE = 44100;

const params = new URLSearchParams(location.search);
// A number of the query; -1 when it is absent, NaN when it is not a number of that form.
function numberParam(name, form) {
    if (!params.has(name)) return -1;
    return form.test(params.get(name)) ? Number(params.get(name)) : NaN;
}
const testFrame = numberParam('frame', /^\d+$/);
const testAudioSeconds = numberParam('audio', /^\d+(\.\d+)?$/);

const textView = document.getElementById('text');
const showView = document.getElementById('show');
const canvas = document.getElementById('screen');
const where = document.getElementById('where');
const notice = document.getElementById('notice');
const context2d = canvas.getContext('2d');
const picture = context2d.createImageData(320, 200);

// What the real-time run saw; tests and the curious read it as unchained.stats. Frames count
// as late more than 2 ms after their time; underruns and drops (a queue over 80 ms) are counted
// during the show; the latency is the most sound queued plus the browser's output latency;
// wake-ups are the times the machine gave the page its thread back.
const stats = { frames: 0, lateFrameCount: 0, maxLateMs: 0, lateFrames: [], underruns: 0,
                audioDrops: 0, audioQueuedMs: 0, maxLatencyMs: 0, wakeUps: 0, firstLineMs: -1 };

function fail(message) {
    throw new Error(message);
}

// "2,2,1,3" or "esc" -> the key codes the dialogue reads.
function parseAnswers(text) {
    if (text === null) return [];
    return text.split(',').map(k => {
        if (k === 'esc') return 27;
        if (k.length !== 1) fail(`answers: not a key: "${k}"`);
        return k.charCodeAt(0);
    });
}

// --- The text screen and the dialogue ------------------------------------------------------

const screenText = document.createTextNode('');
const choices = document.createElement('div');
choices.className = 'choices';
textView.append(screenText, choices);
let sinceLastKey = '';
const typedKeys = [];
let keyWaiter = null;

function consoleWrite(text) {
    if (stats.firstLineMs < 0 && text.trim()) stats.firstLineMs = performance.now();
    screenText.appendData(text);
    sinceLastKey += text;
}

// The question's own lines give the buttons: "2: At 220h", "x: At 2x0h (x=1..6)", "(0,1,3)".
function offerChoices() {
    const offered = [];  // [key, the button's text]
    for (const line of sinceLastKey.split('\n')) {
        const range = /^x: (.*)\(x=(\d)\.\.(\d)\)/.exec(line);
        const list = /\((\d(?:,\d)+)\)/.exec(line);
        const single = /^(\S): /.exec(line);
        if (range) {
            for (let d = Number(range[2]); d <= Number(range[3]); ++d)
                offered.push([String(d), d + ': ' + range[1].replace(/x/g, String(d)).trim()]);
        } else if (list) {
            for (const d of list[1].split(',')) offered.push([d, d]);
        } else if (single) {
            offered.push([single[1], line]);
        }
    }
    if (!offered.length) return;  // a refused key: the question stays as it was
    choices.replaceChildren();
    for (const [key, text] of offered.concat([['\x1b', 'Esc: quit']])) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = text;
        button.addEventListener('click', () => typeKey(key.charCodeAt(0)));
        choices.append(button);
    }
}

function typeKey(code) {
    if (keyWaiter) {
        const resolve = keyWaiter;
        keyWaiter = null;
        resolve(code);
    } else {
        typedKeys.push(code);
    }
}

function readKey() {
    offerChoices();
    sinceLastKey = '';
    if (typedKeys.length) return Promise.resolve(typedKeys.shift());
    return new Promise(resolve => { keyWaiter = resolve; });
}

// --- The picture ---------------------------------------------------------------------------

let drawPending = false;
let lastFrame = 0;
let lastScene = 0;

function fitCanvas() {
    const height = showView.clientHeight - document.getElementById('bar').offsetHeight;
    const width = Math.min(showView.clientWidth, height * 4 / 3);
    canvas.style.width = Math.floor(width) + 'px';
    canvas.style.height = Math.floor(width * 3 / 4) + 'px';
}

function draw() {
    drawPending = false;
    context2d.putImageData(picture, 0, 0);
    const seconds = lastFrame / FRAME_HZ;
    where.textContent = (lastScene ? 'scene ' + lastScene : 'start') + '  ' +
        Math.floor(seconds / 60) + ':' + (seconds % 60).toFixed(1).padStart(4, '0');
}

function frame(rgba, number, scene, lateMs) {
    picture.data.set(rgba);
    lastFrame = number;
    lastScene = scene;
    if (testFrame < 0) {
        ++stats.frames;
        // The first late frames: number, how late (ms), page time (ms).
        if (lateMs > 2 && ++stats.lateFrameCount <= 20)
            stats.lateFrames.push([number, +lateMs.toFixed(2), Math.round(performance.now())]);
        stats.maxLateMs = Math.max(stats.maxLateMs, lateMs);
        if (!drawPending) {
            drawPending = true;
            requestAnimationFrame(draw);
        }
    } else {
        draw();
    }
}

function videoMode(mode) {
    const graphics = mode === 0x13;
    textView.style.display = graphics ? 'none' : '';
    showView.style.display = graphics ? 'flex' : 'none';
    if (graphics) fitCanvas();
    if (audio.node) audio.node.port.postMessage({ counting: graphics });
}

function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (showView.requestFullscreen) showView.requestFullscreen();
}

// --- The sound -----------------------------------------------------------------------------

// Runs on the audio thread: plays what the machine made, keeping 40 ms ahead and never more
// than 80 ms (what came before the show is cut back to about the lead when the show starts);
// when it runs dry it counts an underrun and waits for the lead again.
const FEEDER = `
class Feeder extends AudioWorkletProcessor {
    constructor() {
        super();
        this.chunks = []; this.offset = 0; this.queued = 0; this.playing = false;
        this.counting = false; this.underruns = 0; this.drops = 0; this.quanta = 0;
        this.mostQueued = 0;
        this.port.onmessage = e => {
            if ('counting' in e.data) {
                // The cut at the show's start is no drop: it happens before the counting.
                if (e.data.counting) this.trim(${AUDIO_RATE * 0.05});
                this.counting = e.data.counting;
                return;
            }
            this.chunks.push(e.data); this.queued += e.data.length / 2;
            this.trim(${AUDIO_RATE * 0.08});
            if (this.counting) this.mostQueued = Math.max(this.mostQueued, this.queued);
        };
    }
    trim(most) {
        while (this.queued > most && this.chunks.length > 1) {
            if (this.counting) ++this.drops;
            this.queued -= (this.chunks[0].length - this.offset) / 2;
            this.chunks.shift(); this.offset = 0;
        }
    }
    process(inputs, outputs) {
        const left = outputs[0][0], right = outputs[0][1];
        if (!this.playing && this.queued >= ${AUDIO_RATE * 0.04}) this.playing = true;
        for (let i = 0; this.playing && i < left.length; ++i) {
            if (!this.chunks.length) {
                this.playing = false;
                if (this.counting) ++this.underruns;
                break;
            }
            const chunk = this.chunks[0];
            left[i] = chunk[this.offset]; right[i] = chunk[this.offset + 1];
            this.offset += 2; --this.queued;
            if (this.offset >= chunk.length) { this.chunks.shift(); this.offset = 0; }
        }
        if (++this.quanta % 16 === 0)
            this.port.postMessage({ underruns: this.underruns, drops: this.drops,
                                    queued: this.queued, mostQueued: this.mostQueued });
        return true;
    }
}
registerProcessor('unchained-feeder', Feeder);
`;

const audio = { context: null, node: null };

async function startAudio() {
    audio.context = new AudioContext({ sampleRate: AUDIO_RATE, latencyHint: 'interactive' });
    const url = URL.createObjectURL(new Blob([FEEDER], { type: 'text/javascript' }));
    await audio.context.audioWorklet.addModule(url);
    const node = new AudioWorkletNode(audio.context, 'unchained-feeder',
                                      { numberOfInputs: 0, outputChannelCount: [2] });
    node.port.onmessage = e => {
        stats.underruns = e.data.underruns;
        stats.audioDrops = e.data.drops;
        stats.audioQueuedMs = e.data.queued * 1000 / AUDIO_RATE;
        // From the machine's sample to the loudspeaker: the queue and the browser's output.
        const output = audio.context.outputLatency || audio.context.baseLatency || 0;
        stats.maxLatencyMs = (e.data.mostQueued / AUDIO_RATE + output) * 1000;
    };
    node.connect(audio.context.destination);
    audio.node = node;
    node.port.postMessage({ counting: showView.style.display === 'flex' });
}

// Browsers start sound only after the viewer's first key or click.
function resumeAudio() {
    if (audio.context && audio.context.state !== 'running') audio.context.resume();
    notice.textContent = '';
}

function feedAudio(samples) {
    if (!audio.node || audio.context.state !== 'running') return;
    const floats = new Float32Array(samples.length);
    for (let i = 0; i < samples.length; ++i) floats[i] = samples[i] / 32768;
    audio.node.port.postMessage(floats, [floats.buffer]);
}

// --- Waiting -------------------------------------------------------------------------------

// The host sleeps until the machine's next event is due, which comes at most once or twice a
// display frame. A timer set from a message is not clamped to 4 ms as nested timers are, so each
// sleep goes through a message first.
const wakeChannel = new MessageChannel();
const wakeQueue = [];
wakeChannel.port1.onmessage = () => {
    const [ms, wake] = wakeQueue.shift();
    if (ms > 0) setTimeout(wake, ms);
    else wake();
};

function sleep(ms, wake) {
    ++stats.wakeUps;
    wakeQueue.push([ms, wake]);
    wakeChannel.port2.postMessage(0);
}

// --- Keys ----------------------------------------------------------------------------------

// KeyboardEvent.code -> set-1 make code.
const SET1 = { Escape: 0x01, Minus: 0x0C, Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F,
    BracketLeft: 0x1A, BracketRight: 0x1B, Enter: 0x1C, NumpadEnter: 0x1C, ControlLeft: 0x1D,
    ControlRight: 0x1D, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2A,
    Backslash: 0x2B, Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36,
    NumpadMultiply: 0x37, AltLeft: 0x38, AltRight: 0x38, Space: 0x39, CapsLock: 0x3A, F12: 0x58,
    ArrowUp: 0x48, ArrowDown: 0x50, ArrowLeft: 0x4B, ArrowRight: 0x4D, Home: 0x47, End: 0x4F,
    PageUp: 0x49, PageDown: 0x51, Insert: 0x52, Delete: 0x53 };
[['QWERTYUIOP', 0x10], ['ASDFGHJKL', 0x1E], ['ZXCVBNM', 0x2C]].forEach(([row, first]) =>
    [...row].forEach((c, i) => { SET1['Key' + c] = first + i; }));
[...'1234567890'].forEach((c, i) => { SET1['Digit' + c] = 0x02 + i; });
for (let f = 1; f <= 10; ++f) SET1['F' + f] = 0x3A + f;

let runtime = null;  // the Emscripten module: the program and the stand-in

function onKey(event) {
    resumeAudio();
    if (testFrame >= 0) return;
    const down = event.type === 'keydown';
    if (showView.style.display !== 'flex') {
        // The dialogue reads characters; Esc is 27.
        if (!down || event.ctrlKey || event.altKey || event.metaKey) return;
        if (event.key === 'Escape') typeKey(27);
        else if (event.key.length === 1) typeKey(event.key.charCodeAt(0));
        else return;
        event.preventDefault();
        return;
    }
    if (event.code === 'F11') {
        if (down) toggleFullScreen();
        event.preventDefault();
        return;
    }
    // Esc in full screen is the browser's, to leave it; everywhere else it is the show's.
    if (event.code === 'Escape' && document.fullscreenElement) return;
    const code = SET1[event.code];
    if (!code) return;
    event.preventDefault();
    if (event.repeat) return;  // the typematic repeat is the keyboard's; not modelled
    runtime._web_key(down ? code : code | 0x80);
}

// --- Start ---------------------------------------------------------------------------------

async function main() {
    if (typeof WebAssembly !== 'object')
        fail('This browser has no WebAssembly, which the show needs to run.');
    if (testFrame < 0 && !(window.AudioContext && window.AudioWorkletNode))
        fail('This browser has no Web Audio with AudioWorklet, which the show needs for sound.');
    if (Number.isNaN(testFrame)) fail('frame: not a frame number: ' + params.get('frame'));
    if (Number.isNaN(testAudioSeconds))
        fail('audio: not a number of seconds: ' + params.get('audio'));
    // Without answers a virtual-time run answers 4 (no sound), as the recorder does.
    const answers = params.has('answers') || testFrame < 0 ? parseAnswers(params.get('answers'))
                                                           : [0x34];
    const response = await fetch('unchained.wasm');
    if (!response.ok) fail('unchained.wasm could not be loaded: ' + response.status);
    const program = new Uint8Array(await response.arrayBuffer());
    const page = { consoleWrite, readKey, videoMode, frame, sleep,
                   audio: feedAudio, result: line => { document.title = line; } };
    runtime = await createUnchained({ wasmBinary: program, page,
                                      printErr: text => console.error(text) });
    runtime.FS.writeFile('/unchained.wasm', program);
    window.unchained.runtime = runtime;

    if (testFrame < 0) {
        addEventListener('keydown', onKey);
        addEventListener('keyup', onKey);
        addEventListener('pointerdown', resumeAudio);
        addEventListener('resize', fitCanvas);
        document.getElementById('full').addEventListener('click', toggleFullScreen);
        try {
            await startAudio();
            if (audio.context.state !== 'running')
                notice.textContent = 'press a key or click for sound';
        } catch (error) {
            notice.textContent = 'no sound: ' + error.message;  // the show goes on silent
        }
    }
    const keys = String.fromCharCode(...answers);
    const status = await runtime.ccall('web_run', 'number', ['string', 'number', 'number'],
                                      [keys, testFrame, Math.max(0, testAudioSeconds)],
                                      { async: true });
    if (testFrame < 0) {
        choices.replaceChildren();
        const end = document.createElement('p');
        end.textContent = `(The program ended with status ${status}. Reload to run it again.)`;
        textView.append(end);
    }
}

window.unchained = {
    stats,
    // What the text screen shows: the program's own output.
    screen: () => screenText.data,
    // The sound of the last virtual-time run with audio, as 16-bit samples.
    sound() {
        const m = window.unchained.runtime;
        const p = m._web_sound_data() >> 1;
        return m.HEAP16.slice(p, p + m._web_sound_samples());
    },
};
// Whatever stops the page is said on it, and in the title for scripts.
main().catch(error => {
    document.title = 'unchained: ' + error.message;
    textView.style.display = '';
    showView.style.display = 'none';
    choices.replaceChildren();
    const line = document.createElement('p');
    line.textContent = error.message;
    textView.append(line);
});
