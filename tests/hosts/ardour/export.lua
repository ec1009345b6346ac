-- Run by ardour7-lua (headless, the Dummy backend): a new session with one
-- stereo track holding a region of the test signal (made by bouncing the
-- track through the "Corvane test signal" script), the plug-in inserted
-- on the track with a named preset, and the session range exported as a
-- float WAV through the export preset "Corvane float WAV". Prints the
-- region's source files, the plug-in's and the track's latency and the
-- export's result. Settings from the environment: CORVANE_SESSION (a new
-- folder), CORVANE_RATE, CORVANE_FRAMES, CORVANE_PRESET.
ARDOUR.config():set_hide_dummy_backend(false)
local dir = os.getenv("CORVANE_SESSION")
local rate = tonumber(os.getenv("CORVANE_RATE"))
local frames = tonumber(os.getenv("CORVANE_FRAMES"))
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "Ardour has no Dummy backend")
local s = create_session(dir, "corvane", rate)
assert(s, "the session could not be created")
local track = s:new_audio_track(2, 2, nil, 1, "song", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
  true, false):front()
local route = track:to_route()
local signal = ARDOUR.LuaAPI.new_luaproc(s, "Corvane test signal")
assert(not signal:isnil(), "the test signal script was not found")
route:add_processor_by_index(signal, 0, nil, true)
local region = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), track:main_outs(), false, "song")
assert(not region:isnil(), "the bounce made no region")
route:remove_processor(signal, nil, true)
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
for i = 0, region:to_audioregion():n_channels() - 1 do
  print("source " .. region:source(i):to_filesource():path())
end
local insert = ARDOUR.LuaAPI.new_plugin(s, "urn:corvane:plugins:vocal-remover", ARDOUR.PluginType.LV2, "")
assert(not insert:isnil(), "the plug-in did not load")
route:add_processor_by_index(insert, 0, nil, true)
local plugin = insert:to_insert():plugin(0)
local preset = plugin:preset_by_label(os.getenv("CORVANE_PRESET"))
assert(preset, "the plug-in's presets do not list " .. os.getenv("CORVANE_PRESET"))
assert(plugin:load_preset(preset), "the preset did not load")
print("preset " .. preset.label)
print("plug-in latency " .. insert:signal_latency())
print("track latency " .. route:signal_latency())
local export = s:simple_export()
export:set_folder(dir .. "/out")
export:set_name("export")
export:set_range(0, frames)
assert(export:set_preset("7f1c2a4e-5b3d-4e8f-9a61-c0a7e5d2b913"), "the export preset was not found")
assert(export:check_outputs(), "nothing to export")
print("export " .. tostring(export:run_export()))
close_session()
