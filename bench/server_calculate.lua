-- wrk script: every request asks /api/calculate for the reference deck.
local f = assert(io.open(os.getenv("TRUV_DECK") or "examples/reference.deck", "rb"))
local deck = f:read("*a")
f:close()
local function quote(s)
  return '"' .. s:gsub('[%c"\\]', function(c)
    return string.format("\\u%04x", c:byte())
  end) .. '"'
end
wrk.method = "POST"
wrk.path = "/api/calculate"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"deck": ' .. quote(deck) .. '}'

function response(status, headers, body)
  if status ~= 200 then
    io.stderr:write("unexpected status " .. status .. "\n")
    wrk.thread:stop()
  end
end
