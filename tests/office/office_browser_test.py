#!/usr/bin/python3
"""The back office in a real browser (headless Chromium through Selenium)
against a real `orvel-server serve --admin-port` over a fresh demo store:
SQLite, and PostgreSQL when ORVEL_PG_URL is set. What the browser changes is
read back through the remote methods the client uses.

With ORVEL_OFFICE_SCREENSHOTS=DIR every page is also saved there at 1366 x 768.
"""
import datetime
import hashlib
import base64
import csv
import io
import json
import os
import re
import shutil
import sqlite3
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException, WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("python3-selenium is not installed (scripts/deps.sh)")
    sys.exit(77)

SERVER = os.environ.get("ORVEL_SERVER_BIN", "")
CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
MENU = ["Özet", "Siparişler", "Cariler", "Erişim İstekleri", "Kullanıcılar", "Duyurular", "Giden Posta", "Kayıt",
        "Aktarım", "Ayarlar"]
WORKSTATION = "BROWSER-TEST-WS"


class Server:
    """A demo store and a serving orvel-server on free ports."""

    def __init__(self, backend, serve_options=(), name=""):
        self.dir = tempfile.TemporaryDirectory()
        self.pg_admin = os.environ.get("ORVEL_PG_URL", "")
        self.pg_db = None
        if backend == "postgresql":
            self.pg_db = "orvel_office_%d%s" % (os.getpid(), name)
            self.psql("DROP DATABASE IF EXISTS %s WITH (FORCE)" % self.pg_db)
            self.psql("CREATE DATABASE %s" % self.pg_db)
            url = urllib.parse.urlsplit(self.pg_admin)
            self.database = urllib.parse.urlunsplit(url._replace(path="/" + self.pg_db))
        else:
            self.database = os.path.join(self.dir.name, "demo.db")
        self.tool("demo", "--items", "300", "--workstation", WORKSTATION)
        # A staff user of its own for the lock-out, so that no other case is locked.
        self.tool("user-add", "--name", "KILIT", "--kind", "2", stdin=b"dogru1\n")
        self.tool("user-add", "--name", "ORTAK", "--kind", "2", stdin=b"dogru2\n")  # locked over the wire
        self.proc = subprocess.Popen(
            [SERVER, "serve", "--database", self.database, "--port", "0", "--web-port", "0",
             "--admin-port", "0", "--threads", "2", "--quiet", *serve_options],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = self.proc.stdout.readline().split()
        second = self.proc.stdout.readline().split()
        if len(first) != 3 or len(second) != 2:
            raise RuntimeError("unexpected start: %r %r %s" % (first, second, self.proc.stderr.read()))
        self.rpc = int(first[1].split("=")[1])
        self.web = int(first[2].split("=")[1])
        self.admin = int(second[1].split("=")[1])

    def psql(self, sql):
        subprocess.run(["psql", "-q", "-v", "ON_ERROR_STOP=1", self.pg_admin, "-c", sql], check=True,
                       capture_output=True)

    def sql(self, statement):
        if self.pg_db:
            subprocess.run(["psql", "-q", "-v", "ON_ERROR_STOP=1", self.database, "-c", statement], check=True,
                           capture_output=True)
        else:
            with sqlite3.connect(self.database) as db:
                db.execute(statement)

    def tool(self, *args, stdin=b""):
        subprocess.run([SERVER, args[0], "--database", self.database, *args[1:]], input=stdin, check=True,
                       capture_output=True)

    def outbox(self):
        """The outbox as `orvel-server outbox` lists it."""
        return subprocess.run([SERVER, "outbox", "--database", self.database], check=True, capture_output=True,
                              text=True).stdout

    def export(self, folder, name):
        """The order numbers `export orders` writes to folder/name; empty when it writes no file."""
        path = os.path.join(folder, name)
        subprocess.run([SERVER, "export", "orders", "--database", self.database, "--to", path], check=True,
                       capture_output=True)
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as f:
            return sorted({int(line.split(";")[0]) for line in f.read().splitlines()[1:] if line})

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()
        self.proc.stderr.close()
        if self.pg_db:
            self.psql("DROP DATABASE IF EXISTS %s WITH (FORCE)" % self.pg_db)
        self.dir.cleanup()

    def call(self, method, params, user="DEMO", password="1234"):
        """A remote call with a user's credentials; its result (an HTTP error raises)."""
        body = json.dumps({"_parameters": params}).encode()
        credentials = base64.b64encode(("%s:%s" % (user, password)).encode()).decode()
        req = urllib.request.Request(
            "http://127.0.0.1:%d/datasnap/rest/TServerMethods1/%%22%s%%22/" % (self.rpc, method), body, method="POST",
            headers={"Authorization": "Basic " + credentials})
        with urllib.request.urlopen(req, timeout=30) as r:
            return json.loads(r.read())["result"]

    def login_status(self, workstation, user, password):
        """The HTTP status of a login of the workstation with these credentials."""
        try:
            self.call("BuyukGetir", [workstation], user, password)
            return 200
        except urllib.error.HTTPError as e:
            return e.code

    def table(self, method, params):
        return self.call(method, params)[-1]

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.admin, path)


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args):
        return None


def fetch(url, fields=None, cookie=None, context=None):
    """A GET, or with `fields` a form POST, redirects not followed; returns (status, headers, body)."""
    data = None if fields is None else urllib.parse.urlencode(fields).encode()
    req = urllib.request.Request(url, data, method="GET" if data is None else "POST")
    if cookie:
        req.add_header("Cookie", cookie)
    opener = urllib.request.build_opener(urllib.request.HTTPSHandler(context=context), NoRedirect)
    try:
        with opener.open(req, timeout=30) as r:
            return r.status, r.headers, r.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read().decode()


def form_token(headers, body):
    """The login form's cookie ("name=value") and the token its page carries."""
    cookie = next(c for c in headers.get_all("Set-Cookie") if "giris=" in c.split(";")[0])
    return cookie.split(";")[0], re.search(r'name="belirtec" value="([0-9a-f]{64})"', body).group(1)


def sha256(text):
    return hashlib.sha256(text.encode()).hexdigest()


def chromium(*arguments):
    if not (CHROMIUM and DRIVER):
        raise unittest.SkipTest("chromium and chromium-driver are not installed (scripts/deps.sh)")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for a in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
              "--window-size=1366,768", "--lang=tr-TR", *arguments):
        options.add_argument(a)
    browser = webdriver.Chrome(service=Service(DRIVER), options=options)
    browser.set_window_size(1366, 768)
    return browser


class OfficeInBrowser:
    backend = None

    @classmethod
    def setUpClass(cls):
        if cls.backend == "postgresql" and not os.environ.get("ORVEL_PG_URL"):
            raise unittest.SkipTest("ORVEL_PG_URL is not set")
        cls.browser = chromium()
        cls.server = Server(cls.backend)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.stop()

    def setUp(self):
        self.browser.get(self.server.url("/giris"))
        self.browser.delete_all_cookies()

    # helpers -------------------------------------------------------------

    def login(self, name, password):
        b = self.browser
        b.get(self.server.url("/giris"))
        b.find_element(By.NAME, "kullanici").send_keys(name)
        b.find_element(By.NAME, "sifre").send_keys(password)
        self.button("Giriş")

    def follow(self, element, navigates=True):
        """Clicks and, when it leads on, waits until the next page has replaced this one."""
        page = self.browser.find_element(By.TAG_NAME, "html")
        element.click()
        if not navigates:
            return

        def replaced(_):
            try:  # during the switch Chromium may answer any error about the old page
                page.is_enabled()
                return False
            except WebDriverException:
                return True

        WebDriverWait(self.browser, 20).until(replaced)

    def menu(self, text):
        self.follow(self.browser.find_element(By.XPATH, "//nav/a[normalize-space()='%s']" % text))

    def button(self, text, scope=None, navigates=True):
        self.follow((scope or self.browser).find_element(By.XPATH, ".//button[normalize-space()='%s']" % text),
                    navigates)

    def message(self):
        return self.browser.find_element(By.CSS_SELECTOR, "p.ileti").text

    def error(self):
        return self.browser.find_element(By.CSS_SELECTOR, ".hata").text

    def session_cookie(self):
        c = self.browser.get_cookie("oturum")
        return "oturum=" + c["value"] if c else None

    def shot(self, name):
        folder = os.environ.get("ORVEL_OFFICE_SCREENSHOTS")
        if folder and self.backend == "sqlite":
            os.makedirs(folder, exist_ok=True)
            self.browser.save_screenshot(os.path.join(folder, name + ".png"))

    # cases ---------------------------------------------------------------

    def test_login_form_menu_and_every_page(self):
        b = self.browser
        b.get(self.server.url("/ozet"))
        self.assertTrue(b.current_url.endswith("/giris"), "a page without a session leads to the login")
        self.shot("giris")
        self.login("TEMSILCI", "yanlis")
        self.assertEqual(self.error(), "Kullanıcı adı ya da şifre hatalı.")
        self.login("temsilci", "1234")
        self.assertTrue(b.current_url.endswith("/ozet"))
        self.assertEqual([a.text for a in b.find_elements(By.CSS_SELECTOR, "nav a")], MENU)
        cookie = b.get_cookie("oturum")
        self.assertTrue(cookie["httpOnly"])
        self.assertEqual(cookie["sameSite"], "Strict")
        self.assertEqual(len(b.find_elements(By.CSS_SELECTOR, "svg.grafik rect")), 30, "one bar a day")
        for text, page in zip(MENU, ("ozet", "siparisler", "cariler", "istekler", "kullanicilar", "duyurular", "posta",
                                     "kayit", "aktarim", "ayarlar")):
            self.menu(text)
            self.assertEqual(b.find_element(By.TAG_NAME, "h1").text, text)
            if page not in ("aktarim", "ayarlar"):  # shown with an exchange folder below
                self.shot(page)
        self.button("Çıkış")
        b.get(self.server.url("/siparisler"))
        self.assertTrue(b.current_url.endswith("/giris"), "the session ended with the logout")

    def test_access_request_approved_then_login_over_the_wire(self):
        ws = "BROWSER-NEW-WS"
        script = "<script>alert(1)</script>"
        status, _, _ = fetch("http://127.0.0.1:%d/formmailgonder.aspx" % self.server.web, {
            "id": ws, "firmaadi": script, "adres1": "Sanayi Sitesi 4. Blok", "ilce": "Ostim", "sehir": "Ankara",
            "telefon": "0312 555 44 33", "yetkili": "Ayşe Demir", "kullaniciadi": "ayse", "mail": "ayse@ornek.com.tr",
            "not": script})
        self.assertEqual(status, 200)
        self.login("TEMSILCI", "1234")
        self.menu("Erişim İstekleri")
        row = self.browser.find_element(By.XPATH, "//tr[td[normalize-space()='%s']]" % ws)
        self.assertIn(script, row.text, "the request's text is shown as text")
        self.follow(row.find_element(By.TAG_NAME, "a"))
        self.assertIn(script, self.browser.find_element(By.CSS_SELECTOR, "dl.bilgi").text)
        self.assertIn("&lt;script&gt;alert(1)&lt;/script&gt;", self.browser.page_source)
        with self.assertRaises(NoAlertPresentException):
            self.browser.switch_to.alert.text
        self.shot("istek")
        self.browser.find_element(By.NAME, "cariara").send_keys("120.01.004")
        self.button("Ara")
        Select(self.browser.find_element(By.NAME, "carino")).select_by_visible_text("120.01.004 · ÖZGÜR OTO ELEKTRİK")
        name = self.browser.find_element(By.ID, "kullanici")
        self.assertEqual(name.get_attribute("value"), "AYSE", "the requested name is offered")
        self.browser.find_element(By.ID, "sifre").send_keys("gizli42")
        self.button("Onayla")
        self.assertIn("AYSE oluşturuldu", self.message())
        self.assertIn("Onaylandı", self.browser.find_element(By.CSS_SELECTOR, "dl.bilgi").text)

        record = self.server.call("BuyukGetir", [ws], "AYSE", "GIZLI42")[0]["fields"]
        self.assertEqual((record["FADI"], record["FSIFRE"], record["FCARINO"], record["FAKTIF"], record["FMusteriTipi"]),
                         ("AYSE", "", 4, 1, 5))
        self.menu("Kayıt")
        self.assertIn("Erişim isteği onaylandı", self.browser.find_element(By.TAG_NAME, "table").text)

    def test_password_change_approved_and_another_request_rejected(self):
        fields = ["DEMO-BAYI2", "Şifre Değiştirme İsteği", "YILDIZ MOTORLU", "", "", "", "", "", "", "", "", "",
                  "BAYI2", "YENI77", "bayi2@ornek.com.tr", ""]
        self.assertEqual(self.server.call("MailGonserCari", fields, "BAYI2"), [1])
        self.login("TEMSILCI", "1234")
        self.menu("Erişim İstekleri")
        self.follow(self.browser.find_element(By.XPATH, "//tr[td[normalize-space()='DEMO-BAYI2']]//a"))
        self.assertIn("BAYI2", self.browser.find_element(By.CSS_SELECTOR, "form.bilgi").text)
        self.button("Onayla")
        self.assertIn("BAYI2 kullanıcısının şifresi değiştirildi", self.message())
        self.assertEqual(self.server.login_status("DEMO-BAYI2", "BAYI2", "YENI77"), 200)
        self.assertEqual(self.server.login_status("DEMO-BAYI2", "BAYI2", "1234"), 401)

        status, _, _ = fetch("http://127.0.0.1:%d/formmailgonder.aspx" % self.server.web, {
            "id": "REJECTED-WS", "firmaadi": "Bilinmeyen Firma", "adres1": "Yok", "ilce": "Yok", "sehir": "Yok",
            "telefon": "0312 555 44 30", "yetkili": "Biri", "kullaniciadi": "biri", "mail": "biri@ornek.com.tr"})
        self.assertEqual(status, 200)
        self.menu("Erişim İstekleri")
        self.follow(self.browser.find_element(By.XPATH, "//tr[td[normalize-space()='REJECTED-WS']]//a"))
        self.button("Reddet", navigates=False)  # the reason is required: the browser keeps the empty form
        self.assertTrue(self.browser.current_url.startswith(self.server.url("/istek?")))
        self.browser.find_element(By.ID, "neden").send_keys("Cari kaydı bulunamadı")
        self.button("Reddet")
        self.assertIn("reddedildi", self.message())
        self.browser.get(self.server.url("/istekler?durum=hepsi"))
        row = self.browser.find_element(By.XPATH, "//tr[td[normalize-space()='REJECTED-WS']]")
        self.assertIn("Reddedildi: Cari kaydı bulunamadı", row.text)

    def test_announcement_with_picture_read_back_over_the_wire(self):
        before = self.server.call("AcilisEkranlarVer2", [])[0]["fields"]["FEkranlar"]
        jpeg = bytes.fromhex(before[0]["fields"]["FResim"])
        folder = tempfile.mkdtemp()
        picture = os.path.join(folder, "kampanya.jpg")
        with open(picture, "wb") as f:
            f.write(jpeg)
        fake = os.path.join(folder, "sahte.jpg")
        with open(fake, "wb") as f:
            f.write(b"GIF89a not a jpeg at all")
        huge = os.path.join(folder, "buyuk.jpg")
        with open(huge, "wb") as f:
            f.write(b"\xff\xd8\xff" + b"\0" * (3 << 20))

        self.login("TEMSILCI", "1234")
        self.menu("Duyurular")

        def publish(title, path):
            form = self.browser.find_element(By.CSS_SELECTOR, "form[action='/duyuru/ekle']")
            form.find_element(By.NAME, "baslik").send_keys(title)
            Select(form.find_element(By.NAME, "arama")).select_by_visible_text("Kampanyalı stoklar")
            form.find_element(By.NAME, "resim").send_keys(path)
            self.button("Yayınla", form)

        publish("Sahte resim", fake)
        self.assertEqual(self.message(), "Dosya bir JPEG resmi değil.")
        publish("Büyük resim", huge)
        self.assertIn("Resim çok büyük: en fazla 2 MB", self.message())
        publish("Yaz Kampanyası <b>", picture)
        self.assertIn("eklendi", self.message())
        self.assertTrue(self.browser.find_element(By.XPATH, "//img[@alt='Yaz Kampanyası <b>']").is_displayed())
        self.shot("duyurular")

        after = self.server.call("AcilisEkranlarVer2", [])[0]["fields"]["FEkranlar"]
        titles = [e["fields"]["FBaslik"] for e in after]
        self.assertEqual(len(after), len(before) + 1)
        self.assertNotIn("Sahte resim", titles)
        self.assertNotIn("Büyük resim", titles)
        new = next(e["fields"] for e in after if e["fields"]["FBaslik"] == "Yaz Kampanyası <b>")
        self.assertEqual((new["FArama"], bytes.fromhex(new["FResim"])), ("#KAMPANYA#", jpeg))
        shutil.rmtree(folder)

    def test_order_state_change_seen_in_previous_orders(self):
        self.login("TEMSILCI", "1234")
        self.menu("Siparişler")
        self.browser.find_element(By.NAME, "cari").send_keys("120.01.001")
        Select(self.browser.find_element(By.NAME, "durum")).select_by_visible_text("Alındı")
        self.button("Listele")
        link = self.browser.find_element(By.CSS_SELECTOR, "tbody tr td a")
        number = int(link.text)
        self.follow(link)
        self.assertEqual(self.browser.find_element(By.TAG_NAME, "h1").text, "Sipariş %d" % number)
        self.assertIn("ERP'ye aktarım\nAktarılmadı", self.browser.find_element(By.CSS_SELECTOR, "dl.bilgi").text)
        form = self.browser.find_element(By.CSS_SELECTOR, "form[action='/siparis']")
        Select(form.find_element(By.NAME, "durum")).select_by_visible_text("Sevk Edildi")
        note = form.find_element(By.NAME, "saticinotu")
        note.clear()
        note.send_keys("Yurtiçi Kargo ile gönderildi")
        self.button("Kaydet", form)
        self.assertEqual(self.message(), "Sipariş %d kaydedildi: Sevk Edildi." % number)
        self.shot("siparis")

        # Once the order went out to the ERP, its page says when.
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([SERVER, "export", "orders", "--database", self.server.database, "--to",
                            os.path.join(out, "orders.csv"), "--again", str(number)], check=True, capture_output=True)
        self.browser.refresh()
        exported = self.browser.find_element(By.CSS_SELECTOR, "dl.bilgi").text
        self.assertRegex(exported, r"ERP'ye aktarım\n\d\d\.\d\d\.\d{4} \d\d:\d\d")

        orders = self.server.table("OncekiSiparisler", [1])
        row = orders["IDNO"].index(number)
        self.assertEqual(orders["DURUM"][row], "Sevk Edildi")
        self.menu("Kayıt")
        self.assertIn("Sipariş %d: Alındı → Sevk Edildi" % number, self.browser.find_element(By.TAG_NAME, "table").text)

    def order_in_state(self, state, account=1):
        orders = self.server.call("OncekiSiparisler", [account], "TEMSILCI")[-1]
        return orders["IDNO"][orders["DURUM"].index(state)]

    def state_of(self, number, account=1):
        orders = self.server.call("OncekiSiparisler", [account], "TEMSILCI")[-1]
        return orders["DURUM"][orders["IDNO"].index(number)]

    def save_order_state(self, number, state, note=None):
        self.browser.get(self.server.url("/siparis?no=%d" % number))
        form = self.browser.find_element(By.CSS_SELECTOR, "form[action='/siparis']")
        Select(form.find_element(By.NAME, "durum")).select_by_visible_text(state)
        if note is not None:
            form.find_element(By.NAME, "saticinotu").clear()
            form.find_element(By.NAME, "saticinotu").send_keys(note)
        self.button("Kaydet", form)

    def test_erp_file_written_before_an_office_change_does_not_undo_it(self):
        number = self.order_in_state("Görüldü", account=2)
        with tempfile.TemporaryDirectory() as folder:
            erp = os.path.join(folder, "order-states.csv")
            with open(erp, "w", encoding="utf-8") as f:
                f.write("IDNO;DURUM;SATICINOTU\n%d;3;Depoya iletildi\n" % number)
            hour_ago = time.time() - 3600
            os.utime(erp, (hour_ago, hour_ago))

            def import_file():
                return subprocess.run([SERVER, "import", "order-states", erp, "--database", self.server.database],
                                      check=True, capture_output=True, text=True)

            self.assertIn("1 changed", import_file().stdout)
            self.login("TEMSILCI", "1234")  # an administrator may move a state back
            self.save_order_state(number, "Onaylandı", "Müşteri onayı bekleniyor")
            self.assertEqual(self.message(), "Sipariş %d kaydedildi: Onaylandı." % number)

            again = import_file()  # the same file dropped again
            self.assertIn("0 changed, 0 unchanged, 1 skipped", again.stdout)
            self.assertIn("warning: line 2: order %d was changed by TEMSILCI at " % number, again.stderr)
        self.assertEqual(self.state_of(number, account=2), "Onaylandı")
        self.browser.refresh()
        self.assertEqual(self.browser.find_element(By.NAME, "saticinotu").get_attribute("value"),
                         "Müşteri onayı bekleniyor")
        self.assertRegex(self.browser.find_element(By.CSS_SELECTOR, "dl.bilgi").text,
                         r"Durum\nOnaylandı \(\d\d\.\d\d\.\d{4} \d\d:\d\d, TEMSILCI\)", "the last change and its source")
        self.menu("Kayıt")
        for source, change in (("import command: " + erp, "Sipariş %d: Görüldü → Görüldü; satıcı notu" % number),
                               ("TEMSILCI", "Sipariş %d: Görüldü → Onaylandı" % number)):
            self.assertEqual(len(self.browser.find_elements(
                By.XPATH, "//tr[td[2][normalize-space()='%s'] and td[3]='Sipariş durumu' and td[4][starts-with(., "
                          "'%s')]]" % (source, change))), 1, source)

    def test_only_an_administrator_moves_a_state_back(self):
        self.server.tool("user-add", "--name", "PERSONEL", "--kind", "2", stdin=b"1234\n")
        number = self.order_in_state("Sevk Edildi")
        self.login("PERSONEL", "1234")
        self.save_order_state(number, "Alındı")
        self.assertEqual(self.message(),
                         "Sipariş durumu geri alınamaz (Sevk Edildi → Alındı); bunu yalnız bir yönetici yapabilir.")
        self.assertEqual(self.state_of(number), "Sevk Edildi")
        self.save_order_state(number, "Sevk Edildi", "Kargo yolda")  # the note alone may change
        self.assertEqual(self.message(), "Sipariş %d kaydedildi: Sevk Edildi." % number)

    def test_access_request_for_a_bound_workstation_needs_a_confirmation_naming_its_user(self):
        self.server.tool("user-add", "--name", "ESKI", "--kind", "5", "--account", "3", stdin=b"1234\n")
        self.server.tool("bind", "--workstation", "ESKI-WS", "--user", "ESKI")
        status, _, _ = fetch("http://127.0.0.1:%d/formmailgonder.aspx" % self.server.web, {
            "id": "ESKI-WS", "firmaadi": "Devralan Firma", "adres1": "Sanayi", "ilce": "Ostim", "sehir": "Ankara",
            "telefon": "0312 555 44 31", "yetkili": "Veli", "kullaniciadi": "devralan", "mail": "veli@ornek.com.tr"})
        self.assertEqual(status, 200)
        self.login("TEMSILCI", "1234")
        self.menu("Erişim İstekleri")
        self.follow(self.browser.find_element(By.XPATH, "//tr[td[normalize-space()='ESKI-WS']]//a"))
        request = self.browser.current_url
        self.assertIn("Bu bilgisayar şu an ESKI kullanıcısına bağlı.",
                      self.browser.find_element(By.CSS_SELECTOR, "p.uyari").text)
        self.browser.find_element(By.NAME, "cariara").send_keys("120.01.005")
        self.button("Ara")
        self.browser.find_element(By.ID, "sifre").send_keys("gizli43")
        self.shot("istek-devral")

        # Posted without the confirmation (the form's id is anyone's to set): refused, nothing bound.
        form = self.browser.find_element(By.CSS_SELECTOR, "form[action='/istek/onay']")
        fields = {e.get_attribute("name"): e.get_attribute("value")
                  for e in form.find_elements(By.CSS_SELECTOR, "input[type=hidden], input[id], select")}
        fields.pop("devral")
        for confirmation in ({}, {"devral": "BAYI2"}):
            status, _, _ = fetch(self.server.url("/istek/onay"), {**fields, **confirmation},
                                       self.session_cookie())
            self.assertEqual(status, 303)
        self.browser.get(request)
        self.assertIn("Bilgisayar ESKI-WS şu an ESKI kullanıcısına bağlı.", self.message())
        self.assertEqual(self.server.login_status("ESKI-WS", "ESKI", "1234"), 200)
        self.assertIn("Bekliyor", self.browser.find_element(By.CSS_SELECTOR, "dl.bilgi").text)

        self.browser.find_element(By.NAME, "cariara").send_keys("120.01.005")
        self.button("Ara")
        self.browser.find_element(By.ID, "sifre").send_keys("gizli43")
        self.browser.find_element(By.ID, "devral").click()
        self.button("Onayla")
        self.assertIn("DEVRALAN oluşturuldu", self.message())
        self.assertEqual(self.server.login_status("ESKI-WS", "DEVRALAN", "GIZLI43"), 200)
        self.assertEqual(self.server.login_status("ESKI-WS", "ESKI", "1234"), 401)
        self.menu("Kayıt")
        self.assertIn("bilgisayar ESKI-WS bağlandı (önceki kullanıcısı ESKI)",
                      self.browser.find_element(By.TAG_NAME, "table").text)

    def test_salesperson_kind_without_a_salesperson_sees_and_changes_nothing(self):
        self.server.tool("user-add", "--name", "SATICISIZ", "--kind", "1", stdin=b"1234\n")
        orders = self.server.call("OncekiSiparisler", [8], "TEMSILCI")[-1]
        number, state = orders["IDNO"][0], orders["DURUM"][0]
        self.server.sql("UPDATE cari SET saticino = NULL WHERE carino = 8")  # a customer without one
        try:
            self.login("SATICISIZ", "1234")
            self.menu("Siparişler")
            self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "tbody tr td a"), [])
            self.browser.get(self.server.url("/siparis?no=%d" % number))
            self.assertIn("Sipariş bulunamadı", self.error())
            self.browser.get(self.server.url("/ozet"))
            token = re.search(r'name="belirtec" value="([0-9a-f]{64})"', self.browser.page_source).group(1)
            status, _, _ = fetch(self.server.url("/siparis"), {"no": number, "durum": 6, "belirtec": token},
                                 self.session_cookie())
            self.assertEqual(status, 404)
            self.assertEqual(self.state_of(number, account=8), state)
        finally:
            self.server.sql("UPDATE cari SET saticino = 1 WHERE carino = 8")

    def test_user_added_bound_reset_deactivated_unbound(self):
        self.login("TEMSILCI", "1234")
        self.menu("Kullanıcılar")
        form = self.browser.find_element(By.CSS_SELECTOR, "form[action='/kullanici/ekle']")
        form.find_element(By.NAME, "adi").send_keys("usta")
        form.find_element(By.NAME, "sifre").send_keys("ilk123")
        form.find_element(By.NAME, "carikod").send_keys("120.01.005")
        self.button("Ekle", form)
        self.assertEqual(self.message(), "Kullanıcı USTA eklendi.")

        def row():
            return self.browser.find_element(By.XPATH, "//tr[td[starts-with(normalize-space(), 'USTA')]]")

        row().find_element(By.NAME, "bilgisayarid").send_keys("USTA-WS")
        self.button("Bağla", row())
        self.assertIn("USTA-WS", row().text)
        record = self.server.call("BuyukGetir", ["USTA-WS"], "USTA", "ILK123")[0]["fields"]
        self.assertEqual((record["FADI"], record["FSIFRE"], record["FCARINO"]), ("USTA", "", 5))

        row().find_element(By.CSS_SELECTOR, "input[name='sifre']").send_keys("yeni456")
        self.button("Şifre", row())
        self.assertEqual(self.server.login_status("USTA-WS", "USTA", "YENI456"), 200)
        self.assertEqual(self.server.login_status("USTA-WS", "USTA", "ILK123"), 401)

        self.button("Pasif yap", row())
        self.assertIn("Pasif", row().text)
        self.assertEqual(self.server.call("BuyukGetir", ["USTA-WS"], "USTA", "YENI456")[0]["fields"]["FAKTIF"], 0)

        self.button("Çöz", row())
        self.assertNotIn("USTA-WS", row().text)
        self.assertNotEqual(self.server.call("BuyukGetir", ["USTA-WS"], "USTA", "YENI456")[0]["fields"].get("FADI"),
                            "USTA")
        self.menu("Kayıt")
        log = self.browser.find_element(By.TAG_NAME, "table").text
        for entry in ("USTA (no", "USTA bilgisayar USTA-WS bağlandı", "USTA şifresi yenilendi", "USTA pasif yapıldı",
                      "USTA bilgisayar USTA-WS çözüldü"):
            self.assertIn(entry, log)

    def test_outbox_message_sent_again(self):
        self.assertEqual(self.server.call("MailGonserCariNormal", [WORKSTATION, "Fatura sorusu", "", "", "", "", "", "",
                                                                   "", "", "", "", "DEMO", "", "", "", "Merhaba"]), [1])
        self.login("TEMSILCI", "1234")
        # Sent, or given up after a refusal for good: both go out once more, counted afresh.
        for state, shown in (("gonderildi = '2026-01-02 10:00:00.000'", "Gönderildi 02.01.2026 10:00"),
                             ("basarisiz = '2026-01-03 11:00:00.000', deneme = 3, son_hata = '550 no such user'",
                              "Başarısız 03.01.2026 11:00")):
            self.server.sql("UPDATE giden_posta SET %s WHERE baslik = 'Fatura sorusu'" % state)
            self.menu("Giden Posta")
            row = self.browser.find_element(By.XPATH, "//tr[td[normalize-space()='Fatura sorusu']]")
            self.assertIn(shown, row.text)
            self.button("Tekrar gönder", row)
            self.assertIn("yeniden gönderilmek üzere kuyruğa alındı", self.message())
            row = self.browser.find_element(By.XPATH, "//tr[td[normalize-space()='Fatura sorusu']]")
            self.assertIn("Kuyrukta", row.text)
        self.menu("Kayıt")
        self.assertIn("Posta yeniden gönderilecek", self.browser.find_element(By.TAG_NAME, "table").text)

    # settings, dealers' mails, approval, the exchange folder -----------------

    def setting(self, key, value):
        """Sets a setting for this test; the demo's value comes back after it."""
        self.server.sql("DELETE FROM ayar WHERE anahtar = '%s'" % key)
        self.server.sql("INSERT INTO ayar (anahtar, deger) VALUES ('%s', '%s')" % (key, value))

    def switch_on(self, caption):
        """Ticks a switch on Ayarlar and saves; off again after the test."""
        self.menu("Ayarlar")
        box = self.browser.find_element(By.XPATH, "//label[normalize-space()=\"%s\"]/input" % caption)
        self.addCleanup(self.server.sql, "UPDATE ayar SET deger = '0' WHERE anahtar = '%s'" % box.get_attribute("name"))
        self.assertFalse(box.is_selected())
        box.click()
        self.button("Kaydet")
        self.assertEqual(self.message(), "Ayarlar kaydedildi.")

    def test_settings_are_saved_checked_and_used_without_a_restart(self):
        self.addCleanup(self.setting, "firma_mail", "siparis@orvel.com.tr")
        self.login("TEMSILCI", "1234")
        self.menu("Ayarlar")
        self.assertEqual(self.browser.find_element(By.ID, "firma_mail").get_attribute("value"), "siparis@orvel.com.tr")
        token = self.browser.find_element(By.NAME, "belirtec").get_attribute("value")
        status, _, _ = fetch(self.server.url("/ayarlar"), {"belirtec": token, "firma_mail": "siparis at orvel"},
                             self.session_cookie())
        self.assertEqual(status, 303)
        self.browser.get(self.server.url("/ayarlar"))
        self.assertEqual(self.message(), "Geçerli bir posta adresi yazın: siparis at orvel")
        self.assertEqual(self.browser.find_element(By.ID, "firma_mail").get_attribute("value"), "siparis@orvel.com.tr",
                         "nothing saved")

        for field, value in (("firma", "Orvel Yedek Parça A.Ş."), ("firma_adres", "Ostim OSB 1234. Cad. No: 5\nAnkara"),
                             ("firma_telefon", "0312 385 00 00"), ("firma_mail", "b2b@orvel.com.tr")):
            box = self.browser.find_element(By.ID, field)
            box.clear()
            box.send_keys(value)
        self.button("Kaydet")
        self.assertEqual(self.message(), "Ayarlar kaydedildi.")
        self.assertEqual(self.browser.find_element(By.ID, "firma_adres").get_attribute("value"),
                         "Ostim OSB 1234. Cad. No: 5\nAnkara")
        # A request of an unknown workstation goes to the new address at once.
        status, _, _ = fetch("http://127.0.0.1:%d/formmailgonder.aspx" % self.server.web, {
            "id": "SETTINGS-WS", "firmaadi": "Yeni Bayi", "adres1": "Sanayi", "ilce": "Ostim", "sehir": "Ankara",
            "telefon": "0312 555 44 31", "yetkili": "Veli Can", "kullaniciadi": "veli", "mail": "veli@ornek.com.tr"})
        self.assertEqual(status, 200)
        self.assertRegex(self.server.outbox(), r"\tFORM\tb2b@orvel\.com\.tr\tYeni Kullanıcı İsteği\t")
        self.menu("Kayıt")
        self.assertIn('firma_mail = "b2b@orvel.com.tr"', self.browser.find_element(By.TAG_NAME, "table").text)

    def test_state_change_queues_the_dealers_mail(self):
        ((number,),) = self.server_rows("SELECT MIN(idno) FROM siparis WHERE durum = 1")
        number = int(number)
        self.server.sql("UPDATE cari SET email = 'bayi1@ornek.com.tr' WHERE carino = "
                        "(SELECT carino FROM siparis WHERE idno = %d)" % number)
        self.login("TEMSILCI", "1234")
        self.switch_on("Sipariş durumu değişince bayiye posta gönder")
        self.save_order_state(number, "Görüldü")
        self.save_order_state(number, "Hazırlandı", "Yarın sevk edilecek")
        self.assertEqual(self.message(), "Sipariş %d kaydedildi: Hazırlandı." % number)
        mails = [line for line in self.server.outbox().splitlines() if "\tDURUM\t" in line]
        self.assertEqual(len(mails), 1, "one mail for the changes within a minute: %s" % mails)
        self.assertRegex(mails[0], r"\tDURUM\tbayi1@ornek\.com\.tr\tSipariş %d: Hazırlandı\tqueued\t" % number)
        self.menu("Giden Posta")
        self.assertIn("Sipariş %d: Hazırlandı" % number, self.browser.find_element(By.TAG_NAME, "table").text)

    def test_access_request_approval_tells_the_new_user_his_name(self):
        status, _, _ = fetch("http://127.0.0.1:%d/formmailgonder.aspx" % self.server.web, {
            "id": "NAMED-WS", "firmaadi": "Kuzey Oto", "adres1": "Sanayi", "ilce": "Ostim", "sehir": "Ankara",
            "telefon": "0312 555 44 32", "yetkili": "Can Kuzey", "kullaniciadi": "kuzey", "mail": "can@kuzey.com.tr"})
        self.assertEqual(status, 200)
        self.login("TEMSILCI", "1234")
        self.menu("Erişim İstekleri")
        self.follow(self.browser.find_element(By.XPATH, "//tr[td[normalize-space()='NAMED-WS']]//a"))
        self.browser.find_element(By.NAME, "cariara").send_keys("120.01.004")
        self.button("Ara")
        Select(self.browser.find_element(By.NAME, "carino")).select_by_visible_text("120.01.004 · ÖZGÜR OTO ELEKTRİK")
        self.browser.find_element(By.ID, "sifre").send_keys("Gizli-9876")
        self.button("Onayla")
        self.assertIn("KUZEY oluşturuldu", self.message())
        self.assertRegex(self.server.outbox(), r"\tHESAP\tcan@kuzey\.com\.tr\tB2B kullanıcınız açıldı\t")
        (body,) = [r[0] for r in self.server_rows("SELECT konu || html FROM giden_posta WHERE tur = 'HESAP' "
                                                  "AND alici = 'can@kuzey.com.tr'")]
        self.assertIn("Kullanıcı adınız: KUZEY", body)
        self.assertNotIn("Gizli-9876".upper(), body.upper(), "never a password")

    def server_rows(self, statement):
        if self.server.pg_db:
            out = subprocess.run(["psql", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", self.server.database, "-c",
                                  statement], check=True, capture_output=True, text=True).stdout
            return [(out.rstrip("\n"),)] if out.strip() else []
        with sqlite3.connect(self.server.database) as db:
            return db.execute(statement).fetchall()

    def test_approval_holds_an_order_from_the_export_until_onayla(self):
        self.login("TEMSILCI", "1234")
        self.switch_on("Siparişler onaydan sonra ERP'ye aktarılsın")
        out = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, out)
        first = self.server.export(out, "first.csv")
        self.assertTrue(first, "approved orders still go out")
        self.menu("Özet")
        waiting = int(self.browser.find_element(
            By.XPATH, "//div[@class='kart'][span[1]='Onay bekleyen']/b").text)
        self.assertGreater(waiting, 0)
        self.shot("ozet-onay")
        self.menu("Siparişler")
        Select(self.browser.find_element(By.NAME, "durum")).select_by_visible_text("Onay bekleyen")
        self.button("Listele")
        rows = self.browser.find_elements(By.CSS_SELECTOR, "form#toplu tbody tr")
        self.assertTrue(all("Alındı" in r.text for r in rows))
        number = int(rows[0].find_element(By.TAG_NAME, "a").text)
        self.assertNotIn(number, first)
        self.assertEqual(self.server.export(out, "held.csv"), [], "an order in Alındı waits")
        self.shot("siparisler-onay")

        self.browser.find_element(By.NAME, "sec_%d" % number).click()
        self.button("Onayla")
        self.assertEqual(self.message(), "1 sipariş onaylandı.")
        self.assertIn("durum=-1", self.browser.current_url, "back to the same list")
        self.assertEqual(self.browser.find_elements(By.NAME, "sec_%d" % number), [], "no longer waiting")
        self.assertEqual(self.state_of(number), "Onaylandı")
        self.assertEqual(self.server.export(out, "approved.csv"), [number])
        self.menu("Özet")
        self.assertEqual(self.browser.find_element(
            By.XPATH, "//div[@class='kart'][span[1]='Onay bekleyen']/b").text, str(waiting - 1))
        self.menu("Kayıt")
        self.assertIn("Sipariş %d: Alındı → Onaylandı" % number, self.browser.find_element(By.TAG_NAME, "table").text)

    def test_exchange_folder_not_read_for_five_minutes_is_warned(self):
        self.server.sql("INSERT INTO aktarim_klasor (klasor, son) VALUES ('/srv/erp', '2026-01-01 09:00:00.000')")
        self.addCleanup(self.server.sql, "DELETE FROM aktarim_klasor")
        self.login("TEMSILCI", "1234")
        self.assertIn("Aktarım klasörü beş dakikadır okunmadı.",
                      [p.text.replace(" Aktarım", "") for p in self.browser.find_elements(By.CSS_SELECTOR, "p.uyari")])

    def test_failed_exchange_file_shows_on_aktarim_and_ozet_and_is_retried(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        main = self.server
        self.server = Server(self.backend, ("--exchange-dir", folder), "_aktarim")

        def back():
            self.server.stop()
            self.server = main
        self.addCleanup(back)

        def drop(name, text):
            with open(os.path.join(folder, "in", name + ".part"), "w", encoding="utf-8") as f:
                f.write(text)
            os.rename(os.path.join(folder, "in", name + ".part"), os.path.join(folder, "in", name))

        def wait_for(path):
            deadline = time.time() + 30
            while not os.path.exists(path):
                self.assertLess(time.time(), deadline, path)
                time.sleep(0.2)

        wait_for(os.path.join(folder, "in"))
        number = self.order_in_state("Sevk Edildi")
        drop("order-states-bozuk.csv", "IDNO;DURUM\n%d;9\n" % number)
        wait_for(os.path.join(folder, "failed", "order-states-bozuk.csv.err"))

        self.login("TEMSILCI", "1234")
        self.assertIn("Bugün 1 aktarım dosyası hatalı.", self.browser.find_element(By.CSS_SELECTOR, "p.uyari").text)
        self.shot("ozet-uyari")
        self.menu("Aktarım")
        row = self.browser.find_element(By.XPATH, "//table[@class='hatali']//tr[td[1]='order-states-bozuk.csv']")
        self.assertIn("line 2, field DURUM", row.text)
        self.assertIn("9 is not an order state (1-6)", row.text)
        self.shot("aktarim")

        # Fixed where it lies, then tried again.
        with open(os.path.join(folder, "failed", "order-states-bozuk.csv"), "w", encoding="utf-8") as f:
            f.write("IDNO;DURUM;SATICINOTU\n%d;6;Kargo teslim aldı\n" % number)
        self.button("Yeniden dene", row)
        self.assertEqual(self.message(), "order-states-bozuk.csv yeniden denenmek üzere in/ klasörüne taşındı.")
        self.assertEqual(os.listdir(os.path.join(folder, "failed")), [])
        wait_for(os.path.join(folder, "done", "order-states-bozuk.csv"))
        deadline = time.time() + 10
        while True:
            self.browser.refresh()
            last = self.browser.find_element(By.CSS_SELECTOR, "table.turlar tbody tr").text
            if "Uygulandı" in last or time.time() > deadline:
                break
            time.sleep(0.3)
        self.assertIn("order-states-bozuk.csv order-states Uygulandı order-states: 0 new, 1 changed", last)
        self.assertEqual(self.browser.find_element(By.CSS_SELECTOR, "table.hatali tbody").text, "Hatalı dosya yok.")
        self.assertIn("Sevk Edildi", self.state_of(number))
        self.menu("Ayarlar")
        self.assertIn(folder, self.browser.find_element(By.CSS_SELECTOR, ".bilgi dl").text)
        self.shot("ayarlar")
        self.menu("Kayıt")
        self.assertIn("failed/order-states-bozuk.csv → in/", self.browser.find_element(By.TAG_NAME, "table").text)

    def test_post_without_or_with_a_wrong_token_is_refused(self):
        self.login("TEMSILCI", "1234")
        cookie = self.session_cookie()
        self.assertIsNotNone(cookie)
        orders = self.server.table("OncekiSiparisler", [1])
        number, state = orders["IDNO"][0], orders["DURUM"][0]
        for fields in ({"no": number, "durum": 1}, {"no": number, "durum": 1, "belirtec": "0" * 64}):
            status, _, body = fetch(self.server.url("/siparis"), fields, cookie)
            self.assertEqual(status, 403, fields)
            self.assertIn("Form belirteci", body)
        orders = self.server.table("OncekiSiparisler", [1])
        self.assertEqual(orders["DURUM"][orders["IDNO"].index(number)], state, "nothing changed")

    def test_login_needs_its_form_cookie_and_token_together(self):
        """A login posted from another site, which can send neither our cookie nor its token, is refused."""
        url = self.server.url("/giris")
        cookie, token = form_token(*fetch(url)[1:])
        other = "0" * 64
        fields = {"kullanici": "TEMSILCI", "sifre": "1234"}
        for sent_cookie, sent_token in ((None, None), (None, token), (cookie, None), (cookie, other),
                                        ("giris=" + other, token)):
            with self.subTest(cookie=sent_cookie, token=sent_token):
                status, headers, body = fetch(url, {**fields, **({"belirtec": sent_token} if sent_token else {})},
                                              sent_cookie)
                self.assertEqual(status, 403)
                self.assertIn("Form süresi doldu ya da geçersiz", body)
                self.assertFalse([c for c in headers.get_all("Set-Cookie") or [] if c.startswith("oturum=")])
        status, headers, _ = fetch(url, {**fields, "belirtec": token}, cookie)
        self.assertEqual((status, headers["Location"]), (303, "/ozet"), "the form's own cookie and token log in")

    def test_session_ends_12_hours_after_its_login_whatever_the_activity(self):
        self.login("TEMSILCI", "1234")
        login, secret = self.browser.get_cookie("oturum")["value"].split(".")
        self.assertLess(abs(int(login) - time.time()), 60, "the session id carries its login time")

        def visit(session):
            self.browser.delete_cookie("oturum")
            self.browser.add_cookie({"name": "oturum", "value": session, "path": "/", "httpOnly": True,
                                     "sameSite": "Strict"})
            self.browser.get(self.server.url("/siparisler"))
            return self.browser.current_url

        def logged_in_before(seconds):
            """The session as if its login was that long ago (its last use stays recent)."""
            session = "%d.%s" % (int(login) - seconds, secret)
            self.server.sql("UPDATE ofis_oturum SET kimlik = '%s' WHERE kimlik = '%s'"
                            % (sha256(session), sha256(self.browser.get_cookie("oturum")["value"])))
            return visit(session)

        forged = "%d.%s" % (int(login) + 3600, secret)
        self.assertTrue(visit(forged).endswith("/giris"), "a login time changed in the cookie is no session")
        self.assertTrue(visit("%s.%s" % (login, secret)).endswith("/siparisler"))
        self.assertTrue(logged_in_before(12 * 3600 - 120).endswith("/siparisler"), "11 h 58 min: still in")
        self.assertTrue(logged_in_before(12 * 3600 + 60).endswith("/giris"), "12 h 1 min, though just used: out")

    def test_hostile_page_numbers_land_on_the_first_or_last_page(self):
        marker, rows = "SAYFA-SINIRI", 120  # three pages of 50 at least on the seeded lists
        self.server.sql("INSERT INTO kayit (tarih, kullanici, islem) VALUES "
                        + ", ".join(["('2020-01-01 10:00:00.000', 'TEST', '%s')" % marker] * rows))
        self.server.sql("INSERT INTO giden_posta (tarih, tur, firmaadi) VALUES "
                        + ", ".join(["('2020-01-01 10:00:00.000', 'FORM', '%s')" % marker] * rows))
        last = object()
        pages = (("2147483647", last), ("2147483648", last), ("9223372036854775807", last),
                 ("9223372036854775808", last), ("99999999999999999999999999999", last), ("-1", 1),
                 ("-2147483648", 1), ("-99999999999999999999999999999", 1), ("0", 1), ("", 1), ("abc", 1),
                 ("1e3", 1), ("0x10", 1), ("2.5", 1), (" 3", 3), ("+2", 2), ("2", 2))
        try:
            self.login("TEMSILCI", "1234")
            cookie = self.session_cookie()

            def page(path, sayfa=None):
                url = path if sayfa is None else path + ("&" if "?" in path else "?") + urllib.parse.urlencode(
                    {"sayfa": sayfa})
                status, _, body = fetch(self.server.url(url), cookie=cookie)
                self.assertEqual(status, 200, body)
                return tuple(int(n) for n in re.search(r"Sayfa (\d+) / (\d+)", body).groups())

            for path in ("/kayit", "/posta", "/istekler", "/istekler?durum=hepsi", "/siparisler?durum=0"):
                count = page(path)[1]
                if "siparisler" not in path:
                    self.assertGreaterEqual(count, 3, path)
                for sayfa, wanted in pages:
                    with self.subTest(path=path, sayfa=sayfa):
                        self.assertEqual(page(path, sayfa), (count if wanted is last else min(wanted, count), count))
        finally:
            self.server.sql("DELETE FROM kayit WHERE islem = '%s'" % marker)
            self.server.sql("DELETE FROM giden_posta WHERE firmaadi = '%s'" % marker)

    def test_session_ends_after_30_idle_minutes(self):
        self.login("TEMSILCI", "1234")

        def idle(minutes):
            last = datetime.datetime.now() - datetime.timedelta(minutes=minutes)
            self.server.sql("UPDATE ofis_oturum SET son = '%s'" % last.strftime("%Y-%m-%d %H:%M:%S.000"))
            self.browser.get(self.server.url("/siparisler"))
            return self.browser.current_url

        self.assertTrue(idle(29).endswith("/siparisler"), "29 idle minutes keep the session")
        self.assertTrue(idle(31).endswith("/giris"), "31 idle minutes end it")

    def test_five_failed_logins_lock_the_name(self):
        for _ in range(4):
            self.login("KILIT", "yanlis")
            self.assertEqual(self.error(), "Kullanıcı adı ya da şifre hatalı.")
        old = datetime.datetime.now() - datetime.timedelta(minutes=16)
        self.server.sql("UPDATE giris_hatasi SET son = '%s'" % old.strftime("%Y-%m-%d %H:%M:%S.000"))
        for _ in range(4):  # failures older than the lock's span are forgotten
            self.login("KILIT", "yanlis")
            self.assertEqual(self.error(), "Kullanıcı adı ya da şifre hatalı.")
        self.login("KILIT", "yanlis")
        self.assertEqual(self.error(), "Çok sayıda hatalı giriş: bu kullanıcı adı 15 dakika kilitli.")
        self.login("KILIT", "dogru1")
        self.assertEqual(self.error(), "Çok sayıda hatalı giriş: bu kullanıcı adı 15 dakika kilitli.")
        self.assertIsNone(self.session_cookie())
        self.login("TEMSILCI", "1234")  # another name is not locked
        self.assertTrue(self.browser.current_url.endswith("/ozet"))

    def test_failures_on_the_wire_lock_the_back_office_too(self):
        statuses = []
        for _ in range(5):
            try:
                self.server.call("KargoVer", [], "ORTAK", "YANLIS")
                statuses.append(200)
            except urllib.error.HTTPError as e:
                statuses.append(e.code)
        self.assertEqual(statuses, [401, 401, 401, 401, 429])
        self.login("ORTAK", "dogru2")
        self.assertEqual(self.error(), "Çok sayıda hatalı giriş: bu kullanıcı adı 15 dakika kilitli.")
        self.assertIsNone(self.session_cookie())
        self.login("TEMSILCI", "1234")
        self.menu("Kayıt")
        log = self.browser.find_element(By.TAG_NAME, "table").text
        self.assertEqual(log.count("Giriş kilitlendi"), 1, "the lock is logged once")
        self.assertIn("ORTAK", log)

    def test_dealers_are_refused(self):
        self.login("DEMO", "1234")
        self.assertEqual(self.error(), "Bayi kullanıcıları arka ofise giremez.")
        self.assertIsNone(self.session_cookie())

    def test_salesperson_sees_only_his_customers_orders(self):
        self.login("SATICI2", "1234")
        self.assertEqual([a.text for a in self.browser.find_elements(By.CSS_SELECTOR, "nav a")],
                         ["Özet", "Siparişler", "Cariler"])
        self.menu("Siparişler")
        self.assertEqual(self.browser.find_elements(By.NAME, "satici"), [], "no salesperson filter")
        rows = self.browser.find_elements(By.CSS_SELECTOR, "tbody tr")
        self.assertGreater(len(rows), 0)
        for r in rows:
            self.assertEqual(r.find_elements(By.TAG_NAME, "td")[3].text, "ZEYNEP KAYA")
        other = self.server.table("OncekiSiparisler", [1])["IDNO"][0]  # a customer of AHMET YILMAZ
        self.browser.get(self.server.url("/siparis?no=%d" % other))
        self.assertIn("Sipariş bulunamadı", self.error())
        self.browser.get(self.server.url("/kullanicilar"))
        self.assertEqual(self.error(), "Bu sayfa için yönetici yetkisi gerekir.")

    # lists, notices, customers ----------------------------------------------

    def download(self, path):
        """The CSV file of a list (its query and bicim=csv): (headers, rows), after its BOM."""
        status, headers, body = fetch(self.server.url(path), cookie=self.session_cookie())
        self.assertEqual(status, 200, body)
        self.assertEqual(headers["Content-Type"], "text/csv; charset=utf-8")
        self.assertIn("attachment", headers["Content-Disposition"])
        self.assertTrue(body.startswith("\ufeff"), "UTF-8 with a BOM")
        self.assertTrue(body.endswith("\r\n"), "every line ends with CRLF")
        cells = list(csv.reader(io.StringIO(body[1:], newline=""), delimiter=";"))
        return cells[0], cells[1:]

    def screen_table(self):
        """The on-screen list: its column titles (action columns left out) and its rows' texts."""
        table = self.browser.find_element(By.CSS_SELECTOR, "main > table, main form > table")
        heads = table.find_elements(By.CSS_SELECTOR, "thead th")
        titles = [th.text for th in heads]
        rows = [[td.text for td in tr.find_elements(By.TAG_NAME, "td")]
                for tr in table.find_elements(By.CSS_SELECTOR, "tbody tr")]
        # Buttons and selection boxes only.
        keep = [i for i, th in enumerate(heads)
                if th.text not in ("", "İşlemler") and "sec" not in (th.get_attribute("class") or "").split()]
        return [titles[i] for i in keep], [[r[i] for i in keep] for r in rows if len(r) == len(titles)]

    def test_every_list_filtered_and_saved_as_csv_with_its_screen_columns(self):
        marker = "LISTE-%s" % self.backend.upper()
        self.server.sql("INSERT INTO kayit (tarih, kullanici, islem, ayrinti) VALUES "
                        "('2025-03-01 09:00:00.000', 'DENETCI', 'Liste testi', '=HYPERLINK(\"x\") %s'), "
                        "('2025-03-02 09:00:00.000', 'DENETCI', 'Liste testi', '@SUM(1) \"tırnak\"; %s'), "
                        "('2025-03-04 09:00:00.000', 'DENETCI', 'Liste testi', 'sonra %s'), "
                        "('2025-03-02 10:00:00.000', 'BASKASI', 'Liste testi', 'başkası %s')"
                        % ((marker,) * 4))
        self.server.sql("INSERT INTO giden_posta (tarih, tur, alici, baslik) VALUES "
                        "('2025-03-01 09:00:00.000', 'MAIL', 'a@ornek.com.tr', '-%s gönderilmedi')" % marker)
        self.server.sql("INSERT INTO giden_posta (tarih, tur, firmaadi, bilgisayarid) VALUES "
                        "('2025-03-01 09:00:00.000', 'FORM', '+%s firma', 'WS-%s')" % (marker, marker))
        self.login("TEMSILCI", "1234")
        self.menu("Kayıt")
        form = self.browser.find_element(By.CSS_SELECTOR, "form[action='/kayit']")
        form.find_element(By.NAME, "kullanici").send_keys("denet")
        Select(form.find_element(By.NAME, "islem")).select_by_visible_text("Liste testi")
        for name, day in (("tarih1", "2025-03-01"), ("tarih2", "2025-03-02")):
            self.browser.execute_script("arguments[0].value = arguments[1]", form.find_element(By.NAME, name), day)
        self.button("Listele", form)
        titles, rows = self.screen_table()
        self.assertEqual(titles, ["Tarih", "Kullanıcı", "İşlem", "Ayrıntı"])
        self.assertEqual([r[3] for r in rows], ['@SUM(1) "tırnak"; %s' % marker, '=HYPERLINK("x") %s' % marker],
                         "the user's rows of the two days, the last day whole")
        self.shot("kayit")
        csv_link = self.browser.find_element(By.LINK_TEXT, "CSV indir").get_attribute("href")
        self.assertEqual(self.download(urllib.parse.urlsplit(csv_link)._replace(scheme="", netloc="").geturl()),
                         (titles, [r[:3] + ["'" + r[3]] for r in rows]), "formula-safe text, as on screen")

        # Each list: its filter narrows the screen, and the file holds the screen's columns and rows.
        cases = (("/kullanicilar?ara=temsil&aktif=1", ["TEMSILCI (yönetici)"]),
                 ("/istekler?durum=hepsi&ara=ws-" + marker.lower(), ["+%s firma" % marker]),
                 ("/posta?tur=MAIL&durum=bekliyor&ara=" + marker.lower(), ["-%s gönderilmedi" % marker]),
                 ("/cariler?ara=" + urllib.parse.quote("özgür"), ["120.01.004"]),
                 ("/siparisler?cari=120.01.002&durum=0", None))
        for path, wanted in cases:
            with self.subTest(path=path):
                self.browser.get(self.server.url(path))
                titles, rows = self.screen_table()
                self.assertGreater(len(rows), 0)
                if wanted:
                    self.assertTrue(all(any(w in cell for cell in row) for row in rows for w in wanted), rows)
                file_titles, file_rows = self.download(path + "&bicim=csv")
                self.assertEqual(file_titles, titles)
                self.assertEqual([r[0] for r in file_rows], [r[0] for r in rows], "the same rows, in order")
        self.server.sql("DELETE FROM kayit WHERE ayrinti LIKE '%%%s'" % marker)
        self.server.sql("DELETE FROM giden_posta WHERE alici = 'a@ornek.com.tr' OR bilgisayarid = 'WS-%s'" % marker)

    def test_access_requests_found_and_rejected_together_with_one_reason(self):
        spam = ["SPAM-%s-%d" % (self.backend.upper(), i) for i in range(3)]
        for ws in spam + ["KEEP-%s" % self.backend.upper()]:
            status, _, _ = fetch("http://127.0.0.1:%d/formmailgonder.aspx" % self.server.web, {
                "id": ws, "firmaadi": "Reklam " + ws, "adres1": "Yok", "ilce": "Yok", "sehir": "Yok",
                "telefon": "0312 555 44 30", "yetkili": "Biri", "kullaniciadi": "x", "mail": "x@ornek.com.tr"})
            self.assertEqual(status, 200)
        self.login("TEMSILCI", "1234")
        self.browser.get(self.server.url("/istekler?ara=spam-%s" % self.backend))
        rows = self.browser.find_elements(By.CSS_SELECTOR, "tbody tr")
        self.assertEqual(sorted(r.find_elements(By.TAG_NAME, "td")[7].text for r in rows), sorted(spam))
        self.button("Seçilenleri reddet", navigates=False)  # the reason is required: the browser keeps the form
        self.browser.find_element(By.NAME, "neden").send_keys("Reklam")
        self.button("Seçilenleri reddet")
        self.assertEqual(self.message(), "Reddedilecek istekleri seçin.")
        self.browser.get(self.server.url("/istekler?ara=spam-%s" % self.backend))
        for box in self.browser.find_elements(By.CSS_SELECTOR, "tbody input[type=checkbox]"):
            box.click()
        self.browser.find_element(By.NAME, "neden").send_keys("Reklam")
        self.shot("istekler")
        self.button("Seçilenleri reddet")
        self.assertEqual(self.message(), "3 istek reddedildi.")
        self.browser.get(self.server.url("/istekler?durum=RET&ara=-%s" % self.backend))
        _, rows = self.screen_table()
        self.assertEqual(sorted((r[6], r[7]) for r in rows),
                         sorted([(ws, "Reddedildi: Reklam") for ws in spam]),
                         "the three rejected with the reason; the other request still waits")
        self.browser.get(self.server.url("/istekler?ara=keep-%s" % self.backend))
        self.assertEqual(len(self.browser.find_elements(By.CSS_SELECTOR, "tbody input[type=checkbox]")), 1)
        self.browser.get(self.server.url("/kayit?islem=%s&ara=reklam" % urllib.parse.quote("İstek reddedildi")))
        self.assertEqual(len(self.screen_table()[1]), 3, "each rejection in Kayıt")

    def publish_notice(self, title, where="Duyurular sayfası", picture=None):
        self.menu("Duyurular")
        form = self.browser.find_element(By.CSS_SELECTOR, "form[action='/duyuru/ekle']")
        Select(form.find_element(By.NAME, "acilis")).select_by_visible_text(where)
        form.find_element(By.NAME, "baslik").send_keys(title)
        if picture:
            form.find_element(By.NAME, "resim").send_keys(picture)
        self.button("Yayınla", form)

    def notice_titles(self):
        return [e["fields"]["FBaslik"] for e in self.server.call("AcilisEkranlarVer2", [])[0]["fields"]["FEkranlar"]]

    def test_notice_edited_with_its_days_and_deleted_after_a_question(self):
        title = "Bayram tatili %s" % self.backend
        self.login("TEMSILCI", "1234")
        self.publish_notice("Resimsiz açılış", "Açılış ekranı")
        self.assertEqual(self.message(), "Bir resim dosyası seçin.", "an opening screen needs its picture")
        self.publish_notice(title)
        self.assertIn("eklendi", self.message())
        shown = next(e["fields"] for e in self.server.call("AcilisEkranlarVer2", [])[0]["fields"]["FEkranlar"]
                     if e["fields"]["FBaslik"] == title)
        self.assertEqual(shown["FResim"], "", "a notice without a picture")

        today = datetime.date.today()
        day = lambda d: (today + datetime.timedelta(days=d)).isoformat()
        # (first day, last day) -> shown today
        for first, last, wanted in (("", day(-1), False), ("", day(0), True), (day(1), "", False),
                                    (day(0), day(3), True)):
            with self.subTest(first=first, last=last):
                row = self.browser.find_element(By.XPATH, "//tr[td[normalize-space()='%s']]" % title)
                self.follow(row.find_element(By.LINK_TEXT, "Düzenle"))
                form = self.browser.find_element(By.CSS_SELECTOR, "form[action='/duyuru/degistir']")
                for name, value in (("baslangic", first), ("bitis", last)):
                    self.browser.execute_script("arguments[0].value = arguments[1]", form.find_element(By.NAME, name),
                                                value)
                self.button("Kaydet", form)
                self.assertEqual(self.message(), '"%s" kaydedildi.' % title)
                self.assertEqual(title in self.notice_titles(), wanted)
        row = self.browser.find_element(By.XPATH, "//tr[td[normalize-space()='%s']]" % title)
        self.assertIn("Yayında", row.text)
        self.follow(row.find_element(By.LINK_TEXT, "Düzenle"))
        self.shot("duyuru")
        form = self.browser.find_element(By.CSS_SELECTOR, "form[action='/duyuru/degistir']")
        self.browser.execute_script("arguments[0].value = arguments[1]", form.find_element(By.NAME, "bitis"), day(-5))
        self.button("Kaydet", form)
        self.assertEqual(self.message(), "Bitiş tarihi başlangıçtan önce olamaz.")

        self.menu("Duyurular")
        self.follow(self.browser.find_element(By.XPATH, "//tr[td[normalize-space()='%s']]//a[.='Sil']" % title))
        self.assertEqual(self.browser.find_element(By.TAG_NAME, "h1").text, "Duyuru silinsin mi?")
        self.assertIn(title, self.notice_titles(), "the question deletes nothing")
        self.shot("duyuru-sil")
        number = re.search(r"no=(\d+)", self.browser.current_url).group(1)
        token = self.browser.find_element(By.NAME, "belirtec").get_attribute("value")
        status, _, _ = fetch(self.server.url("/duyuru/sil"), {"belirtec": token, "no": number},
                             self.session_cookie())
        self.assertEqual(status, 303)
        self.assertIn(title, self.notice_titles(), "a delete without the confirmation is refused")
        self.button("Sil")
        self.assertEqual(self.message(), '"%s" silindi.' % title)
        self.assertNotIn(title, self.notice_titles())

    def test_customer_added_in_the_office_is_matched_by_the_erp_import(self):
        code = "120.77.%s" % ("001" if self.backend == "sqlite" else "002")
        self.login("TEMSILCI", "1234")
        self.menu("Cariler")
        self.follow(self.browser.find_element(By.LINK_TEXT, "Yeni cari"))

        def save(**fields):
            form = self.browser.find_element(By.CSS_SELECTOR, "form[action='/cari/kaydet']")
            for name, value in fields.items():
                if name == "saticino":
                    Select(form.find_element(By.NAME, name)).select_by_visible_text(value)
                else:
                    form.find_element(By.NAME, name).clear()
                    form.find_element(By.NAME, name).send_keys(value)
            self.button("Kaydet", form)

        save(carikod=" %s " % code, cariadi="Yeni Bayi Otomotiv", saticino="ZEYNEP KAYA", il="SİVAS")
        self.assertEqual(self.message(), "Cari %s eklendi." % code)
        self.assertEqual(self.screen_table()[1], [[code, "Yeni Bayi Otomotiv", "ZEYNEP KAYA", "SİVAS", "0,00", ""]])
        self.shot("cariler")
        self.follow(self.browser.find_element(By.LINK_TEXT, "Yeni cari"))
        save(carikod=code, cariadi="İkinci")
        self.assertEqual(self.message(), "Bu cari kodu zaten var: %s" % code)
        self.browser.get(self.server.url("/cariler?ara=" + code))
        self.follow(self.browser.find_element(By.LINK_TEXT, "Düzenle"))
        self.shot("cari")
        save(cariadi="Yeni Bayi Otomotiv Ltd.")
        self.assertEqual(self.message(), "Cari %s kaydedildi." % code)

        with tempfile.TemporaryDirectory() as folder:
            erp = os.path.join(folder, "customers.csv")
            with open(erp, "w", encoding="utf-8") as f:
                f.write("CARIKOD;CARIADI;IL\n%s;ERP ADI OTOMOTIV;SIVAS\n" % code)
            subprocess.run([SERVER, "import", "customers", erp, "--database", self.server.database], check=True,
                           capture_output=True)
        self.browser.get(self.server.url("/cariler?ara=" + code))
        self.assertEqual(self.screen_table()[1], [[code, "ERP ADI OTOMOTIV", "ZEYNEP KAYA", "SIVAS", "0,00", ""]],
                         "the ERP's row updated the office's customer")
        self.browser.get(self.server.url("/cariler?ara=erp adi"))
        self.assertEqual(len(self.screen_table()[1]), 1, "found by its new name")
        self.menu("Kayıt")
        log = self.browser.find_element(By.TAG_NAME, "table").text
        self.assertIn("Cari eklendi", log)
        self.assertIn("Cari değişti", log)

        self.button("Çıkış")
        self.login("SATICI2", "1234")
        self.browser.get(self.server.url("/cariler"))
        _, rows = self.screen_table()
        self.assertGreater(len(rows), 0)
        self.assertEqual({r[2] for r in rows}, {"ZEYNEP KAYA"}, "a salesperson sees his own customers")
        self.assertEqual(self.browser.find_elements(By.LINK_TEXT, "Yeni cari"), [])
        self.browser.get(self.server.url("/cari"))
        self.assertEqual(self.error(), "Bu sayfa için yönetici yetkisi gerekir.")

    def test_order_page_shows_each_lines_stokhar_no_as_the_export_writes_it(self):
        number = self.server.call("OncekiSiparisler", [3], "TEMSILCI")[-1]["IDNO"][0]  # exported here, used nowhere else
        self.login("TEMSILCI", "1234")
        self.browser.get(self.server.url("/siparis?no=%d" % number))
        titles, rows = self.screen_table()
        self.assertEqual(titles[:2], ["STOKHAR_NO", "Barkod"])
        with tempfile.TemporaryDirectory() as out:
            path = os.path.join(out, "orders.csv")
            subprocess.run([SERVER, "export", "orders", "--database", self.server.database, "--to", path, "--again",
                            str(number)], check=True, capture_output=True)
            with open(path, encoding="utf-8-sig") as f:
                lines = [line.rstrip("\r\n").split(";") for line in f]
        head = lines[0]
        exported = [(line[head.index("STOKHAR_NO")], line[head.index("BARKOD")].strip('"')) for line in lines[1:]]
        self.assertGreater(len(exported), 0)
        self.assertEqual(sorted((r[0], r[1]) for r in rows), sorted(exported))


class OverHttps(unittest.TestCase):
    """With --tls-cert/--tls-key the back office speaks HTTPS: its cookies are Secure and
    __Host- prefixed, and only those names count."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cert, key = os.path.join(cls.folder, "cert.pem"), os.path.join(cls.folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1"],
                       check=True, capture_output=True)
        cls.server = Server("sqlite", ("--tls-cert", cert, "--tls-key", key))
        cls.context = ssl.create_default_context(cafile=cert)
        cls.context.check_hostname = False
        cls.base = "https://127.0.0.1:%d" % cls.server.admin

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.folder)

    def fetch(self, path, fields=None, cookie=None):
        return fetch(self.base + path, fields, cookie, self.context)

    def assertHostCookie(self, header, name):
        attributes = [a.strip() for a in header.split(";")]
        self.assertTrue(attributes[0].startswith("__Host-%s=" % name), header)
        for flag in ("Path=/", "HttpOnly", "SameSite=Strict", "Secure"):
            self.assertIn(flag, attributes, header)
        self.assertFalse([a for a in attributes if a.lower().startswith("domain")], header)

    def test_cookies_are_host_prefixed_and_bare_names_do_not_count(self):
        _, headers, body = self.fetch("/giris")
        form_cookie, token = form_token(headers, body)
        self.assertHostCookie(headers["Set-Cookie"], "giris")
        fields = {"belirtec": token, "kullanici": "TEMSILCI", "sifre": "1234"}
        bare = form_cookie.replace("__Host-giris=", "giris=")
        self.assertEqual(self.fetch("/giris", fields, bare)[0], 403, "a form cookie planted without the prefix")
        status, headers, _ = self.fetch("/giris", fields, form_cookie)
        self.assertEqual(status, 303)
        cookies = {c.split("=")[0]: c for c in headers.get_all("Set-Cookie")}
        self.assertEqual(sorted(cookies), ["__Host-giris", "__Host-oturum"])
        self.assertHostCookie(cookies["__Host-oturum"], "oturum")
        self.assertHostCookie(cookies["__Host-giris"], "giris")
        self.assertIn("Max-Age=0", cookies["__Host-giris"], "the used form token is removed")
        session = cookies["__Host-oturum"].split(";")[0]
        self.assertEqual(self.fetch("/ozet", cookie=session.replace("__Host-oturum=", "oturum="))[0], 303)
        self.assertEqual(self.fetch("/ozet", cookie=session)[0], 200)

    def test_browser_logs_in_and_out(self):
        """Chromium keeps the __Host- cookies only if they obey the prefix's rules."""
        browser = chromium("--ignore-certificate-errors")
        try:
            browser.get(self.base + "/giris")
            browser.find_element(By.NAME, "kullanici").send_keys("TEMSILCI")
            browser.find_element(By.NAME, "sifre").send_keys("1234")
            browser.find_element(By.XPATH, "//button[normalize-space()='Giriş']").click()
            WebDriverWait(browser, 20).until(lambda b: b.current_url.endswith("/ozet"))
            self.assertEqual([c["name"] for c in browser.get_cookies()], ["__Host-oturum"])
            self.assertTrue(browser.get_cookie("__Host-oturum")["secure"])
            browser.find_element(By.XPATH, "//button[normalize-space()='Çıkış']").click()
            WebDriverWait(browser, 20).until(lambda b: b.current_url.endswith("/giris"))
            self.assertIsNone(browser.get_cookie("__Host-oturum"))
        finally:
            browser.quit()


class SQLite(OfficeInBrowser, unittest.TestCase):
    backend = "sqlite"


class PostgreSQL(OfficeInBrowser, unittest.TestCase):
    backend = "postgresql"


if __name__ == "__main__":
    if not SERVER:
        print("ORVEL_SERVER_BIN is not set")
        sys.exit(2)
    unittest.main(verbosity=2)
