-- Neovim's own LSP client, headless, against pelunk-lsp: for each case of the JSON file named
-- by PELUNK_CASES, opens its file, waits for the diagnostics, asks what the case asks (hover,
-- rename) and writes everything to the JSON file named by PELUNK_RESULTS.
local cases = vim.fn.json_decode(table.concat(vim.fn.readfile(vim.env.PELUNK_CASES), "\n"))
local results = {}
for _, case in ipairs(cases) do
  vim.cmd("edit " .. vim.fn.fnameescape(case.file))
  local buf = vim.api.nvim_get_current_buf()
  local client = vim.lsp.start_client({
    cmd = { vim.env.PELUNK_LSP, "--stdio" },
    root_dir = vim.fn.fnamemodify(case.file, ":h"),
    settings = { pelunk = { bits = case.bits or 32 } },
  })
  vim.lsp.buf_attach_client(buf, client)
  local got = {}
  vim.wait(10000, function()
    return #vim.diagnostic.get(buf) > 0 or case.clean == true and vim.lsp.get_client_by_id(client).initialized
  end, 20)
  if case.clean then vim.wait(500) end
  got.diagnostics = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    table.insert(got.diagnostics, { d.lnum, d.col, d.end_lnum, d.end_col, d.message })
  end
  local position = function(p) return { textDocument = vim.lsp.util.make_text_document_params(buf), position = { line = p[1], character = p[2] } } end
  if case.hover then
    local answers = vim.lsp.buf_request_sync(buf, "textDocument/hover", position(case.hover), 10000)
    for _, a in pairs(answers or {}) do
      if a.result then got.hover = a.result.contents.value end
    end
  end
  if case.rename then
    local params = position(case.rename)
    params.newName = case.newName
    local answers = vim.lsp.buf_request_sync(buf, "textDocument/rename", params, 10000)
    for _, a in pairs(answers or {}) do
      if a.result then vim.lsp.util.apply_workspace_edit(a.result, "utf-16") end
    end
    got.lines = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
  end
  table.insert(results, got)
end
vim.lsp.stop_client(vim.lsp.get_active_clients(), true)
vim.fn.writefile({ vim.fn.json_encode(results) }, vim.env.PELUNK_RESULTS)
vim.cmd("qall!")
