// The page of the stations: its rows come again from the server every few seconds, without a reload.
'use strict';
(function () {
  const rows = document.getElementById('station-rows');
  const refreshed = document.getElementById('refreshed');
  if (!rows || !refreshed) {
    return;
  }
  const intervalMs = 3000;
  function two(n) {
    return (n < 10 ? '0' : '') + n;
  }
  async function refresh() {
    try {
      const response = await fetch('/stations/rows', {credentials: 'same-origin', cache: 'no-store'});
      if (response.status === 401) {
        window.location.assign('/login');
        return;
      }
      if (!response.ok) {
        refreshed.textContent = '更新失败 (' + response.status + ')';
        return;
      }
      // The server escapes every value of the rows it sends.
      rows.innerHTML = await response.text();
      const now = new Date();
      refreshed.textContent = '更新于 ' + two(now.getHours()) + ':' + two(now.getMinutes()) + ':' +
          two(now.getSeconds());
    } catch (error) {
      refreshed.textContent = '更新失败 (无法连接)';
    }
  }
  window.setInterval(refresh, intervalMs);
})();
