-- Wireshark / tshark dissector of the libpax controller link: RTU-shaped frames (address,
-- function code, data, CRC-16/MODBUS) carried over TCP port 502 and one more port of the
-- user's choice (preference "pax.tcp_port", for a virtual controller on 5020 or the like).
--
-- Frames toward the controller's port are requests, frames from it replies. Function 70 (and
-- the unsolicited 71) carries a little-endian command packet: length, command code, handle,
-- for a reply the i32 result, then the payload. Command names come from pax_commands.lua,
-- generated beside this file from the library's sources; without it codes show as numbers.
--
-- Use: tshark -X lua_script:pax.lua [-o pax.tcp_port:5020] ..., or copy both files into
-- ~/.local/lib/wireshark/plugins/.

local pax = Proto("pax", "libpax controller link")

local kFunctionNames = {
  [1] = "Read coils", [3] = "Read holding registers", [5] = "Write single coil",
  [6] = "Write single register", [15] = "Write multiple coils", [16] = "Write multiple registers",
  [70] = "Command packet", [71] = "Unsolicited packet",
}
local kCrcCovered = 128  -- longer frames carry FF FF in place of the CRC
local kMaxFrame = 2048

-- Command names, when the generated table is found beside this script.
local command_names = {}
do
  local here = debug.getinfo(1, "S").source:match("^@(.*[/\\])") or ""
  local ok, names = pcall(dofile, here .. "pax_commands.lua")
  if ok and type(names) == "table" then command_names = names end
end

local f = pax.fields
f.direction = ProtoField.string("pax.direction", "Direction")
f.address = ProtoField.uint8("pax.address", "Address")
f.func = ProtoField.uint8("pax.function", "Function code", base.DEC, kFunctionNames)
f.exception = ProtoField.uint8("pax.exception", "Exception code")
f.start = ProtoField.uint16("pax.start", "Start address")
f.count = ProtoField.uint16("pax.count", "Count")
f.value = ProtoField.uint16("pax.value", "Value", base.HEX)
f.byte_count = ProtoField.uint8("pax.byte_count", "Byte count")
f.data = ProtoField.bytes("pax.data", "Data")
f.length = ProtoField.uint16("pax.length", "Packet length")
f.command = ProtoField.uint16("pax.command", "Command code")
f.command_name = ProtoField.string("pax.command_name", "Command")
f.handle = ProtoField.uint16("pax.handle", "Handle")
f.result = ProtoField.int32("pax.result", "Result")
f.payload = ProtoField.bytes("pax.payload", "Payload")
f.crc = ProtoField.uint16("pax.crc", "CRC", base.HEX)
f.crc_status = ProtoField.string("pax.crc_status", "CRC status")

local e_bad_crc = ProtoExpert.new("pax.crc.bad", "CRC mismatch", expert.group.CHECKSUM, expert.severity.ERROR)
local e_short = ProtoExpert.new("pax.packet.short", "Command packet shorter than its head", expert.group.MALFORMED,
  expert.severity.ERROR)
pax.experts = { e_bad_crc, e_short }

pax.prefs.tcp_port = Pref.uint("Extra TCP port", 5020, "A second TCP port that carries the link (502 always does)")

-- CRC-16/MODBUS of n bytes from offset, as sent: low byte first. Wireshark's bit module
-- serves every Lua version it embeds (5.1 to 5.4).
local function crc16(tvb, offset, n)
  local crc = 0xFFFF
  for i = offset, offset + n - 1 do
    crc = bit.bxor(crc, tvb(i, 1):uint())
    for _ = 1, 8 do
      if bit.band(crc, 1) == 1 then crc = bit.bxor(bit.rshift(crc, 1), 0xA001) else crc = bit.rshift(crc, 1) end
    end
  end
  return bit.bor(bit.lshift(bit.band(crc, 0xFF), 8), bit.rshift(crc, 8))
end

-- Length of the frame at offset: a number, -1 when more bytes are needed to know, nil when
-- the bytes are not a frame this dissector knows.
local function frame_length(tvb, offset, is_request)
  local avail = tvb:len() - offset
  if avail < 2 then return -1 end
  local fc = tvb(offset + 1, 1):uint()
  if fc >= 128 then return 5 end
  if fc == 70 or fc == 71 then
    if avail < 4 then return -1 end
    local n = tvb(offset + 2, 2):le_uint() + 4
    if n < 10 or n > kMaxFrame then return nil end
    return n
  end
  if is_request then
    if fc == 1 or fc == 3 or fc == 5 or fc == 6 then return 8 end
    if fc == 15 or fc == 16 then
      if avail < 7 then return -1 end
      return tvb(offset + 6, 1):uint() + 9
    end
  else
    if fc >= 1 and fc <= 4 then
      if avail < 3 then return -1 end
      return tvb(offset + 2, 1):uint() + 5
    end
    if fc == 5 or fc == 6 or fc == 15 or fc == 16 then return 8 end
  end
  return nil
end

local function add_packet(tree, tvb, is_request)
  local n = tvb:len()
  if n < 6 then
    tree:add_proto_expert_info(e_short)
    return ""
  end
  local code = tvb(2, 2):le_uint()
  tree:add_le(f.length, tvb(0, 2))
  tree:add_le(f.command, tvb(2, 2))
  local name = command_names[code]
  if name then tree:add(f.command_name, tvb(2, 2), name) end
  tree:add_le(f.handle, tvb(4, 2))
  local summary = string.format(" cmd %d%s", code, name and (" " .. name) or "")
  local body = 6
  if not is_request and n >= 10 then
    tree:add_le(f.result, tvb(6, 4))
    summary = summary .. string.format(" result %d", tvb(6, 4):le_int())
    body = 10
  end
  if n > body then tree:add(f.payload, tvb(body, n - body)) end
  return summary
end

local function add_frame(tvb, pinfo, root, is_request)
  local n = tvb:len()
  local fc = tvb(1, 1):uint()
  local tree = root:add(pax, tvb(), "libpax frame")
  tree:add(f.direction, is_request and "request" or "reply")
  tree:add(f.address, tvb(0, 1))
  tree:add(f.func, tvb(1, 1))
  local summary
  if fc >= 128 then
    tree:add(f.exception, tvb(2, 1))
    summary = string.format("exception %d to function %d", tvb(2, 1):uint(), fc - 128)
  elseif fc == 70 or fc == 71 then
    -- An unsolicited packet has the request layout (no result), though the controller sends it.
    summary = (fc == 71 and "unsolicited" or "command") .. add_packet(tree:add(tvb(2, n - 4), "Command packet"),
      tvb(2, n - 4):tvb(), is_request or fc == 71)
  else
    summary = kFunctionNames[fc] or ("function " .. fc)
    if is_request or fc == 5 or fc == 6 or fc == 15 or fc == 16 then
      tree:add(f.start, tvb(2, 2))
      tree:add((fc == 5 or fc == 6) and f.value or f.count, tvb(4, 2))
      if is_request and (fc == 15 or fc == 16) then
        tree:add(f.byte_count, tvb(6, 1))
        if n > 9 then tree:add(f.data, tvb(7, n - 9)) end
      end
    else
      tree:add(f.byte_count, tvb(2, 1))
      if n > 5 then tree:add(f.data, tvb(3, n - 5)) end
    end
  end
  local covered = n - 2
  local sent = tvb(covered, 2):uint()
  local want = covered <= kCrcCovered and crc16(tvb, 0, covered) or 0xFFFF
  local item = tree:add(f.crc, tvb(covered, 2))
  local status
  if sent == want then
    status = covered <= kCrcCovered and "good" or "good (FF FF above 128 bytes)"
  else
    status = string.format("bad (expected %04X)", want)
    item:add_proto_expert_info(e_bad_crc)
  end
  tree:add(f.crc_status, status)
  return (is_request and "Request " or "Reply ") .. summary .. (sent == want and "" or " [bad CRC]")
end

function pax.dissector(tvb, pinfo, root)
  local server = pinfo.match_uint
  local is_request = pinfo.dst_port == server
  pinfo.cols.protocol = "PAX"
  local offset, lines = 0, {}
  while offset < tvb:len() do
    local n = frame_length(tvb, offset, is_request)
    if n == nil then
      root:add(pax, tvb(offset), "libpax: not a frame"):add(f.data, tvb(offset))
      break
    end
    if n < 0 or offset + n > tvb:len() then
      -- The rest of this frame comes in later segments: TCP hands it back whole.
      pinfo.desegment_offset = offset
      pinfo.desegment_len = n < 0 and DESEGMENT_ONE_MORE_SEGMENT or offset + n - tvb:len()
      offset = tvb:len()
      break
    end
    lines[#lines + 1] = add_frame(tvb(offset, n):tvb(), pinfo, root, is_request)
    offset = offset + n
  end
  if #lines > 0 then pinfo.cols.info = table.concat(lines, "; ") end
  return offset
end

local tcp_table = DissectorTable.get("tcp.port")
local registered_port = nil
tcp_table:add(502, pax)

local function register_port()
  if registered_port then tcp_table:remove(registered_port, pax) end
  registered_port = pax.prefs.tcp_port
  if registered_port ~= 0 and registered_port ~= 502 then tcp_table:add(registered_port, pax) end
end

function pax.prefs_changed() register_port() end
register_port()
