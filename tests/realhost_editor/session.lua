-- Run by realhost_editor.sh with Ardour's Lua session tool: a session on the Dummy backend with
-- one MIDI track whose instrument is the library, saved. Prints the ids the host's GUI uses to
-- name the library's editor window.
local _print = print
print = function (...) _print (...); io.stdout:flush () end

local function env (k, d)
	local v = os.getenv (k)
	if v == nil or v == "" then return d end
	return v
end

local function build ()
	local uid = env ("TALVIR_PLUGIN_ID")
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	assert (backend and not backend:isnil (), "no Dummy backend")
	if not create_session (env ("TALVIR_SESSION_DIR"), "talvir", 48000) then
		print ("talvir: ERROR cannot create the session"); return false
	end
	local info = ARDOUR.LuaAPI.new_plugin_info (uid, ARDOUR.PluginType.LXVST)
	if info:isnil () then print ("talvir: ERROR the host does not list the library"); return false end
	local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
		ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), false, info, nil, nil, 1, "talvir",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	if tracks:empty () then print ("talvir: ERROR cannot create the track"); return false end
	local track = tracks:front ()
	local i = 0
	while true do
		local p = track:nth_plugin (i)
		if p:isnil () then break end
		if p:to_insert ():plugin (0):unique_id () == uid then
			print ("talvir: route-id " .. track:to_stateful ():id ():to_s ())
			print ("talvir: processor-id " .. p:to_stateful ():id ():to_s ())
			Session:save_state ("")
			return true
		end
		i = i + 1
	end
	print ("talvir: ERROR the library is not on the track")
	return false
end

local ok, result = pcall (build)
if not ok then print ("talvir: ERROR " .. tostring (result)) end
if ok and result then print ("talvir: OK build") else print ("talvir: FAILED build") end
os.exit ((ok and result) and 0 or 1)
