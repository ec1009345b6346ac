-- A signal for the Ardour test, as an Ardour DSP script: a centred 330 Hz tone
-- that swells, over noise of its own (a fixed generator) on each side.
ardour { ["type"] = "dsp", name = "Corvane test signal", category = "Utility", license = "MIT",
  author = "Corvane tests", description = [[A centred tone over noise of its own on each side.]] }
function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end
local rate = 48000
local phase = 0
local seed = 1
function dsp_init (r) rate = r end
local function noise ()
  seed = (seed * 1103515245 + 12345) % 2147483648
  return (seed / 2147483648 - 0.5) * 0.3
end
function dsp_run (ins, outs, n)
  local l, r = {}, {}
  for i = 1, n do
    local c = 0.3 * math.sin (phase) * (1 + 0.5 * math.sin (phase / 330 * 1.3))
    phase = phase + 2 * math.pi * 330 / rate
    l[i] = c + noise ()
    r[i] = c + noise ()
  end
  outs[1]:set_table (l, n)
  outs[2]:set_table (r, n)
end
