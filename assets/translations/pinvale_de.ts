<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>TfrmAbout</name>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>Info...</translation>
    </message>
    <message>
        <source>For the latest updates and information refer to:</source>
        <translation>Neueste Versionen und Informationen finden Sie unter:</translation>
    </message>
    <message>
        <source>Questions? Comments? Suggestions? Bug reports? Please take a minute of your time to give us feedback.</source>
        <translation>Fragen? Anmerkungen? Vorschläge? Fehlerberichte? Nehmen Sie sich bitte eine Minute Zeit für eine Rückmeldung.</translation>
    </message>
    <message>
        <source>Email: %1</source>
        <translation>E-Mail: %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TfrmAddressBook</name>
    <message>
        <source>Open Sound File</source>
        <translation>Klangdatei öffnen</translation>
    </message>
    <message>
        <source>WAV files (*.wav)</source>
        <translation>WAV-Dateien (*.wav)</translation>
    </message>
    <message>
        <source>Address Book</source>
        <translation>Adressbuch</translation>
    </message>
    <message>
        <source>Host Name or IP:</source>
        <translation>Hostname oder IP:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Host/IP</source>
        <translation>Host/IP</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Blocked</source>
        <translation>Gesperrt</translation>
    </message>
    <message>
        <source>Play sound</source>
        <translation>Klang abspielen</translation>
    </message>
    <message>
        <source>Sound file</source>
        <translation>Klangdatei</translation>
    </message>
    <message>
        <source>Balloon hint</source>
        <translation>Sprechblase</translation>
    </message>
    <message>
        <source>Address book entries</source>
        <translation>Einträge des Adressbuchs</translation>
    </message>
    <message>
        <source>Host name or IP</source>
        <translation>Hostname oder IP</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Hinzufügen...</translation>
    </message>
    <message>
        <source>Edit...</source>
        <translation>Bearbeiten...</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Computer</source>
        <translation>Computer</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Schlüssel</translation>
    </message>
    <message>
        <source>Forget key</source>
        <translation>Schlüssel vergessen</translation>
    </message>
    <message>
        <source>Pinned keys of trusted computers:</source>
        <translation>Gespeicherte Schlüssel vertrauter Computer:</translation>
    </message>
    <message>
        <source>Delete selected item?</source>
        <translation>Ausgewählten Eintrag löschen?</translation>
    </message>
    <message>
        <source>Changes not saved! Save Address Book?</source>
        <translation>Änderungen nicht gespeichert! Adressbuch speichern?</translation>
    </message>
</context>
<context>
    <name>TfrmAlarm</name>
    <message>
        <source>Alarm Settings</source>
        <translation>Wecker-Einstellungen</translation>
    </message>
    <message>
        <source> Alarm Settings</source>
        <translation> Wecker-Einstellungen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Alarm date</source>
        <translation>Weckdatum</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>Zeit:</translation>
    </message>
    <message>
        <source>Alarm time</source>
        <translation>Weckzeit</translation>
    </message>
    <message>
        <source>Play a sound:</source>
        <translation>Klang abspielen:</translation>
    </message>
    <message>
        <source>Default sound</source>
        <translation>Standardklang</translation>
    </message>
    <message>
        <source>Sound file</source>
        <translation>Klangdatei</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Choose sound file</source>
        <translation>Klangdatei wählen</translation>
    </message>
    <message>
        <source>Play sound</source>
        <translation>Klang abspielen</translation>
    </message>
    <message>
        <source>Expired after:</source>
        <translation>Abgelaufen nach:</translation>
    </message>
    <message>
        <source>Expired after</source>
        <translation>Abgelaufen nach</translation>
    </message>
    <message>
        <source>Place to screen center</source>
        <translation>In die Bildschirmmitte setzen</translation>
    </message>
    <message>
        <source>Blink Tray Icon</source>
        <translation>Symbol im Infobereich blinken lassen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TfrmAttach</name>
    <message>
        <source> Attachments</source>
        <translation> Anhänge</translation>
    </message>
    <message>
        <source>Attachments menu</source>
        <translation>Menü der Anhänge</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Attached files</source>
        <translation>Angehängte Dateien</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Hinzufügen...</translation>
    </message>
    <message>
        <source>Extract...</source>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Extract All...</source>
        <translation>Alle speichern unter...</translation>
    </message>
    <message>
        <source>Delete...</source>
        <translation>Löschen...</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Icons</source>
        <translation>Symbole</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
</context>
<context>
    <name>TfrmConfirm</name>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Don&apos;t ask again</source>
        <translation>Nicht mehr fragen</translation>
    </message>
</context>
<context>
    <name>TfrmManager</name>
    <message>
        <source>%1 Manager</source>
        <translation>%1-Verwaltung</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Create new note...</source>
        <translation>Neue Notiz anlegen...</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Zeigen</translation>
    </message>
    <message>
        <source>Show selected sticker</source>
        <translation>Ausgewählte Notiz zeigen</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Send selected sticker via the network</source>
        <translation>Ausgewählte Notiz über das Netzwerk senden</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Verbergen</translation>
    </message>
    <message>
        <source>Hide selected sticker</source>
        <translation>Ausgewählte Notiz verbergen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close selected sticker</source>
        <translation>Ausgewählte Notiz schließen</translation>
    </message>
    <message>
        <source>Order</source>
        <translation>Anordnen</translation>
    </message>
    <message>
        <source>Sticker order</source>
        <translation>Notizen anordnen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Settings|Allows you to configure settings</source>
        <translation>Einstellungen|Hier stellen Sie das Programm ein</translation>
    </message>
    <message>
        <source>Cascade</source>
        <translation>Überlappend</translation>
    </message>
    <message>
        <source>Tile Top and Bottom</source>
        <translation>Untereinander</translation>
    </message>
    <message>
        <source>Tile Side by Side</source>
        <translation>Nebeneinander</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>New Note...</source>
        <translation>Neue Notiz...</translation>
    </message>
    <message>
        <source>Save All</source>
        <translation>Alle speichern</translation>
    </message>
    <message>
        <source>Save all open notes</source>
        <translation>Alle offenen Notizen speichern</translation>
    </message>
    <message>
        <source>Settings...</source>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <source>Allows you to configure settings</source>
        <translation>Hier stellen Sie das Programm ein</translation>
    </message>
    <message>
        <source>Address Book</source>
        <translation>Adressbuch</translation>
    </message>
    <message>
        <source>Allows you to configure your Address Book</source>
        <translation>Hier bearbeiten Sie Ihr Adressbuch</translation>
    </message>
    <message>
        <source>Close Manager</source>
        <translation>Verwaltung schließen</translation>
    </message>
    <message>
        <source>Close %1 Manager window</source>
        <translation>Fenster der %1-Verwaltung schließen</translation>
    </message>
    <message>
        <source>Exit...</source>
        <translation>Beenden...</translation>
    </message>
    <message>
        <source>Close all notes and Exit</source>
        <translation>Alle Notizen schließen und beenden</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Tool Bar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Show/Hide Tool Bar</source>
        <translation>Werkzeugleiste zeigen/verbergen</translation>
    </message>
    <message>
        <source>Status Bar</source>
        <translation>Statusleiste</translation>
    </message>
    <message>
        <source>Show/Hide Status Bar</source>
        <translation>Statusleiste zeigen/verbergen</translation>
    </message>
    <message>
        <source>Sticker</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Alarm Settings...</source>
        <translation>Wecker-Einstellungen...</translation>
    </message>
    <message>
        <source>Show alarm settings window</source>
        <translation>Fenster der Wecker-Einstellungen zeigen</translation>
    </message>
    <message>
        <source>Restore Closed Note</source>
        <translation>Geschlossene Notiz wiederherstellen</translation>
    </message>
    <message>
        <source>Bring back the note closed last</source>
        <translation>Die zuletzt geschlossene Notiz zurückholen</translation>
    </message>
    <message>
        <source>Recently Closed</source>
        <translation>Kürzlich geschlossen</translation>
    </message>
    <message>
        <source>Bring back a note closed lately</source>
        <translation>Eine kürzlich geschlossene Notiz zurückholen</translation>
    </message>
    <message>
        <source>Show Hidden</source>
        <translation>Verborgene zeigen</translation>
    </message>
    <message>
        <source>Show all hidden stickers</source>
        <translation>Alle verborgenen Notizen zeigen</translation>
    </message>
    <message>
        <source>Hide All</source>
        <translation>Alle verbergen</translation>
    </message>
    <message>
        <source>Hide all stickers</source>
        <translation>Alle Notizen verbergen</translation>
    </message>
    <message>
        <source>Close All...</source>
        <translation>Alle schließen...</translation>
    </message>
    <message>
        <source>Close all stickers</source>
        <translation>Alle Notizen schließen</translation>
    </message>
    <message>
        <source>?</source>
        <translation>?</translation>
    </message>
    <message>
        <source>Help...</source>
        <translation>Hilfe...</translation>
    </message>
    <message>
        <source>Open help file</source>
        <translation>Hilfe öffnen</translation>
    </message>
    <message>
        <source>Ostrega Home Page</source>
        <translation>Ostrega-Homepage</translation>
    </message>
    <message>
        <source>%1 on the WEB</source>
        <translation>%1 im Web</translation>
    </message>
    <message>
        <source>Bug Report</source>
        <translation>Fehlerbericht</translation>
    </message>
    <message>
        <source>Send bug report to Support Team</source>
        <translation>Fehlerbericht an das Support-Team senden</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>Info...</translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation>Über %1...</translation>
    </message>
    <message>
        <source>Find a note... (Ctrl+F)</source>
        <translation>Notiz suchen... (Strg+F)</translation>
    </message>
    <message>
        <source>Find a note</source>
        <translation>Notiz suchen</translation>
    </message>
    <message>
        <source>Type to list only the notes that contain the text</source>
        <translation>Tippen Sie, um nur die Notizen mit diesem Text aufzulisten</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Erstellt</translation>
    </message>
    <message>
        <source>Alarm Time</source>
        <translation>Weckzeit</translation>
    </message>
    <message>
        <source>Shown:</source>
        <translation>Sichtbar:</translation>
    </message>
    <message>
        <source>Shown Notes</source>
        <translation>Sichtbare Notizen</translation>
    </message>
    <message>
        <source>Hidden:</source>
        <translation>Verborgen:</translation>
    </message>
    <message>
        <source>Hidden Notes</source>
        <translation>Verborgene Notizen</translation>
    </message>
    <message>
        <source>V</source>
        <translation>S</translation>
    </message>
    <message>
        <source>Shown:%1</source>
        <translation>Sichtbar:%1</translation>
    </message>
    <message>
        <source>Hidden:%1</source>
        <translation>Verborgen:%1</translation>
    </message>
    <message>
        <source>Press F1 for help...</source>
        <translation>F1 drücken für Hilfe...</translation>
    </message>
</context>
<context>
    <name>TfrmNewRec</name>
    <message>
        <source>Edit Record</source>
        <translation>Eintrag bearbeiten</translation>
    </message>
    <message>
        <source>New Record</source>
        <translation>Neuer Eintrag</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Block connection from this user</source>
        <translation>Verbindungen dieses Benutzers sperren</translation>
    </message>
    <message>
        <source>When a sticker is received from this user: </source>
        <translation>Wenn eine Notiz von diesem Benutzer eintrifft: </translation>
    </message>
    <message>
        <source>Play a sound</source>
        <translation>Klang abspielen</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Show balloon hint</source>
        <translation>Sprechblase zeigen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Host name (IP address)</source>
        <translation>Hostname (IP-Adresse)</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Select computer</source>
        <translation>Computer auswählen</translation>
    </message>
    <message>
        <source>Sound file</source>
        <translation>Klangdatei</translation>
    </message>
    <message>
        <source>Browse for sound file</source>
        <translation>Klangdatei suchen</translation>
    </message>
    <message>
        <source>Play sound</source>
        <translation>Klang abspielen</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Host Name (IP address):</source>
        <translation>Hostname (IP-Adresse):</translation>
    </message>
    <message>
        <source>Note:</source>
        <translation>Notiz:</translation>
    </message>
    <message>
        <source>The address book cannot store &quot;|&quot; or line breaks in a field.</source>
        <translation>Das Adressbuch kann weder „|“ noch Zeilenumbrüche in einem Feld speichern.</translation>
    </message>
</context>
<context>
    <name>TfrmSelectPC</name>
    <message>
        <source>No computer answered this time; the list shows the computers found before.</source>
        <translation>Diesmal hat kein Computer geantwortet; die Liste zeigt die zuvor gefundenen Computer.</translation>
    </message>
    <message>
        <source>No computers were found on the local network.</source>
        <translation>Im lokalen Netzwerk wurden keine Computer gefunden.</translation>
    </message>
    <message>
        <source>Select computer</source>
        <translation>Computer auswählen</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Computer Name</source>
        <translation>Computername</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>This computer is not connected to a network.</source>
        <translation>Dieser Computer ist mit keinem Netzwerk verbunden.</translation>
    </message>
    <message>
        <source>Looking for computers on the local network...</source>
        <translation>Suche Computer im lokalen Netzwerk...</translation>
    </message>
    <message>
        <source>The list of computers cannot be read: %1</source>
        <translation>Die Liste der Computer kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>Computers cannot be listed: the Avahi zero-configuration service is not running on this computer.</source>
        <translation>Computer können nicht aufgelistet werden: Der Avahi-Dienst (Zeroconf) läuft auf diesem Computer nicht.</translation>
    </message>
    <message>
        <source>Computers cannot be listed: the Avahi zero-configuration service is not running on this computer (%1).</source>
        <translation>Computer können nicht aufgelistet werden: Der Avahi-Dienst (Zeroconf) läuft auf diesem Computer nicht (%1).</translation>
    </message>
    <message>
        <source>The list of computers could not be kept for next time: %1</source>
        <translation>Die Liste der Computer konnte nicht für das nächste Mal gespeichert werden: %1</translation>
    </message>
</context>
<context>
    <name>TfrmSend</name>
    <message>
        <source>Please check:
• the name or address of the computer;
• that Pinvale is running there with incoming connections allowed (Settings, &quot;Network&quot; page);
• that both computers use the port %1;
• that no firewall blocks that port.</source>
        <translation>Bitte prüfen Sie:
• den Namen oder die Adresse des Computers;
• ob Pinvale dort läuft und eingehende Verbindungen erlaubt (Einstellungen, Seite „Netzwerk“);
• ob beide Computer den Port %1 verwenden;
• ob keine Firewall diesen Port sperrt.</translation>
    </message>
    <message>
        <source>Recipient: %1</source>
        <translation>Empfänger: %1</translation>
    </message>
    <message>
        <source>%1 as %2</source>
        <translation>%1 als %2</translation>
    </message>
    <message>
        <source>Send Sticker</source>
        <translation>Notiz senden</translation>
    </message>
    <message>
        <source>Recipient:</source>
        <translation>Empfänger:</translation>
    </message>
    <message>
        <source>Recipient</source>
        <translation>Empfänger</translation>
    </message>
    <message>
        <source>Address Book</source>
        <translation>Adressbuch</translation>
    </message>
    <message>
        <source>Attachments:</source>
        <translation>Anhänge:</translation>
    </message>
    <message>
        <source>Attachments</source>
        <translation>Anhänge</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Hinzufügen...</translation>
    </message>
    <message>
        <source>Remove...</source>
        <translation>Entfernen...</translation>
    </message>
    <message>
        <source>To hide a sticker</source>
        <translation>Notiz danach verbergen</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
</context>
<context>
    <name>TfrmSettings</name>
    <message>
        <source>%1 Settings</source>
        <translation>%1-Einstellungen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>New Note Hot key:</source>
        <translation>Neue Notiz:</translation>
    </message>
    <message>
        <source>New note hot key</source>
        <translation>Tastenkürzel für eine neue Notiz</translation>
    </message>
    <message>
        <source>Manager Hot key:</source>
        <translation>Verwaltung:</translation>
    </message>
    <message>
        <source>Manager hot key</source>
        <translation>Tastenkürzel für die Verwaltung</translation>
    </message>
    <message>
        <source>Run at Desktop Startup</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>Start Pinvale when you log in to the desktop</source>
        <translation>Pinvale beim Anmelden am Desktop starten</translation>
    </message>
    <message>
        <source>Auto Save Notes</source>
        <translation>Notizen automatisch speichern</translation>
    </message>
    <message>
        <source>Default WAV file:</source>
        <translation>Standard-WAV-Datei:</translation>
    </message>
    <message>
        <source>Default sound file</source>
        <translation>Standardklangdatei</translation>
    </message>
    <message>
        <source>Notification sound</source>
        <translation>Benachrichtigungsklang</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Choose default sound file</source>
        <translation>Standardklangdatei wählen</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Play default sound</source>
        <translation>Standardklang abspielen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Font name</source>
        <translation>Schriftname</translation>
    </message>
    <message>
        <source>Font names</source>
        <translation>Schriftnamen</translation>
    </message>
    <message>
        <source>Style:</source>
        <translation>Stil:</translation>
    </message>
    <message>
        <source>Font style</source>
        <translation>Schriftstil</translation>
    </message>
    <message>
        <source>Font styles</source>
        <translation>Schriftstile</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Font size</source>
        <translation>Schriftgröße</translation>
    </message>
    <message>
        <source>Font sizes</source>
        <translation>Schriftgrößen</translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>Farbe:</translation>
    </message>
    <message>
        <source>Font colour</source>
        <translation>Schriftfarbe</translation>
    </message>
    <message>
        <source> Font</source>
        <translation> Schrift</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Sticker Transparency</source>
        <translation>Transparenz der Notizen</translation>
    </message>
    <message>
        <source>Transparency</source>
        <translation>Transparenz</translation>
    </message>
    <message>
        <source>Use Multicolored Notes</source>
        <translation>Bunte Notizen</translation>
    </message>
    <message>
        <source>Enable Shadows</source>
        <translation>Schatten zeigen</translation>
    </message>
    <message>
        <source>Screen</source>
        <translation>Bildschirm</translation>
    </message>
    <message>
        <source>Exit Program</source>
        <translation>Programm beenden</translation>
    </message>
    <message>
        <source>Close All Notes</source>
        <translation>Alle Notizen schließen</translation>
    </message>
    <message>
        <source>Close Note with Alarm</source>
        <translation>Notiz mit Wecker schließen</translation>
    </message>
    <message>
        <source>Close Note with Attachments</source>
        <translation>Notiz mit Anhängen schließen</translation>
    </message>
    <message>
        <source>Confirmations</source>
        <translation>Rückfragen</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Incoming Connections</source>
        <translation>Eingehende Verbindungen</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Erlauben</translation>
    </message>
    <message>
        <source>Receive Attachments</source>
        <translation>Anhänge empfangen</translation>
    </message>
    <message>
        <source>Max File Size (KB):</source>
        <translation>Max. Dateigröße (KB):</translation>
    </message>
    <message>
        <source>Max file size (KB)</source>
        <translation>Maximale Dateigröße (KB)</translation>
    </message>
    <message>
        <source>Max Files Count:</source>
        <translation>Max. Anzahl Dateien:</translation>
    </message>
    <message>
        <source>Max files count</source>
        <translation>Maximale Anzahl Dateien</translation>
    </message>
    <message>
        <source>Exchange with older versions unencrypted</source>
        <translation>Mit älteren Versionen unverschlüsselt austauschen</translation>
    </message>
    <message>
        <source>This computer&apos;s key: %1</source>
        <translation>Schlüssel dieses Computers: %1</translation>
    </message>
    <message>
        <source>This computer has no key yet.</source>
        <translation>Dieser Computer hat noch keinen Schlüssel.</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>example window</source>
        <translation>Beispielfenster</translation>
    </message>
    <message>
        <source>Open Sound File</source>
        <translation>Klangdatei öffnen</translation>
    </message>
    <message>
        <source>WAV files (*.wav)</source>
        <translation>WAV-Dateien (*.wav)</translation>
    </message>
    <message>
        <source>Defaults...</source>
        <translation>Standard...</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
</context>
<context>
    <name>TfrmStick</name>
    <message>
        <source>Created</source>
        <translation>Erstellt</translation>
    </message>
    <message>
        <source>Note text</source>
        <translation>Notiztext</translation>
    </message>
    <message>
        <source>Roll Up/Down</source>
        <translation>Auf-/Zurollen</translation>
    </message>
    <message>
        <source>Lift Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Slide</source>
        <translation>An den Rand</translation>
    </message>
    <message>
        <source>Note menu</source>
        <translation>Notizmenü</translation>
    </message>
    <message>
        <source>Roll up/down</source>
        <translation>Auf-/zurollen</translation>
    </message>
    <message>
        <source>Lift up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Close note</source>
        <translation>Notiz schließen</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Wecker</translation>
    </message>
    <message>
        <source>Alarm time</source>
        <translation>Weckzeit</translation>
    </message>
    <message>
        <source>Show attachments</source>
        <translation>Anhänge zeigen</translation>
    </message>
    <message>
        <source>Attachments shown</source>
        <translation>Anhänge werden gezeigt</translation>
    </message>
    <message>
        <source>New note:</source>
        <translation>Neue Notiz:</translation>
    </message>
    <message>
        <source>Alarm is active! %1 Close anyway?</source>
        <translation>Der Wecker ist gestellt! %1 Trotzdem schließen?</translation>
    </message>
    <message>
        <source>All attachment files will be deleted! Close anyway?</source>
        <translation>Alle angehängten Dateien werden gelöscht! Trotzdem schließen?</translation>
    </message>
</context>
<context>
    <name>pv::ColorEdit</name>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Custom...</source>
        <translation>Eigene...</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
</context>
<context>
    <name>pv::HotKeyEdit</name>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
</context>
<context>
    <name>pv::SendProgressWindow</name>
    <message>
        <source>Attachment %1 of %2: %3</source>
        <translation>Anhang %1 von %2: %3</translation>
    </message>
    <message>
        <source>Sending to %1</source>
        <translation>Sende an %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Confirm on the other computer that its code reads %1</source>
        <translation>Bestätigen Sie am anderen Computer, dass sein Code %1 lautet</translation>
    </message>
</context>
<context>
    <name>pv::StickMemo</name>
    <message>
        <source>Note text</source>
        <translation>Notiztext</translation>
    </message>
</context>
<context>
    <name>pv::StickerBoard</name>
    <message>
        <source>%1 Hot Keys:^^Ctrl+Alt+N - Create new note^^Ctrl+Alt+M - Open Manager window</source>
        <translation>%1-Tastenkürzel:^^Strg+Alt+N – neue Notiz^^Strg+Alt+M – Verwaltung öffnen</translation>
    </message>
    <message>
        <source>Ostrega thanks you for choosing this product and hopes that %1 will become your effective assistant!</source>
        <translation>Ostrega dankt Ihnen für Ihre Wahl und hofft, dass %1 Ihnen ein wirksamer Helfer wird!</translation>
    </message>
    <message>
        <source>%1 Manager will help you work with your notes more effectively...</source>
        <translation>Mit der %1-Verwaltung arbeiten Sie noch wirksamer mit Ihren Notizen...</translation>
    </message>
    <message>
        <source>Close all notes! Are you sure?</source>
        <translation>Alle Notizen schließen! Sind Sie sicher?</translation>
    </message>
    <message>
        <source>The closed note could not be restored: %1</source>
        <translation>Die geschlossene Notiz konnte nicht wiederhergestellt werden: %1</translation>
    </message>
</context>
<context>
    <name>pv::StickerMenu</name>
    <message>
        <source>Alarm...</source>
        <translation>Wecker...</translation>
    </message>
    <message>
        <source>Send...</source>
        <translation>Senden...</translation>
    </message>
    <message>
        <source>Attach...</source>
        <translation>Anhängen...</translation>
    </message>
    <message>
        <source>Show Attachments</source>
        <translation>Anhänge zeigen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Verbergen</translation>
    </message>
    <message>
        <source>Next Note</source>
        <translation>Nächste Notiz</translation>
    </message>
    <message>
        <source>Slide</source>
        <translation>An den Rand</translation>
    </message>
    <message>
        <source>Roll up/Down</source>
        <translation>Auf-/Zurollen</translation>
    </message>
    <message>
        <source>Top Screen</source>
        <translation>Oben am Bildschirm</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Durchscheinend</translation>
    </message>
    <message>
        <source>Help...</source>
        <translation>Hilfe...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>On Top</source>
        <translation>Immer oben</translation>
    </message>
</context>
<context>
    <name>pv::TfrmNewComputer</name>
    <message>
        <source>Pairing code: %1</source>
        <translation>Kopplungscode: %1</translation>
    </message>
</context>
<context>
    <name>pv::TrayMenu</name>
    <message>
        <source>New Note...</source>
        <translation>Neue Notiz...</translation>
    </message>
    <message>
        <source>Show Hidden</source>
        <translation>Verborgene zeigen</translation>
    </message>
    <message>
        <source>Hide All</source>
        <translation>Alle verbergen</translation>
    </message>
    <message>
        <source>Close All...</source>
        <translation>Alle schließen...</translation>
    </message>
    <message>
        <source>Restore Closed Note</source>
        <translation>Geschlossene Notiz wiederherstellen</translation>
    </message>
    <message>
        <source>Recently Closed</source>
        <translation>Kürzlich geschlossen</translation>
    </message>
</context>
<context>
    <name>pv::net</name>
    <message>
        <source>The folder %1 cannot be made.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>The key file %1 cannot be read: %2</source>
        <translation>Die Schlüsseldatei %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>No key could be made for this computer.</source>
        <translation>Für diesen Computer konnte kein Schlüssel erzeugt werden.</translation>
    </message>
    <message>
        <source>The key file %1 cannot be written: %2</source>
        <translation>Die Schlüsseldatei %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>No certificate could be made for this computer.</source>
        <translation>Für diesen Computer konnte kein Zertifikat erzeugt werden.</translation>
    </message>
    <message>
        <source>The certificate %1 cannot be written: %2</source>
        <translation>Das Zertifikat %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>This computer&apos;s key cannot be used for encrypted exchange.</source>
        <translation>Der Schlüssel dieses Computers taugt nicht für verschlüsselten Austausch.</translation>
    </message>
    <message>
        <source>%1 (Pinvale runs here)</source>
        <translation>%1 (hier läuft Pinvale)</translation>
    </message>
    <message>
        <source>There is no folder for the computer list.</source>
        <translation>Es gibt keinen Ordner für die Computerliste.</translation>
    </message>
    <message>
        <source>No connection to %1: it did not answer within %2.</source>
        <translation>Keine Verbindung zu %1: keine Antwort innerhalb von %2.</translation>
    </message>
    <message>
        <source>%1 stopped answering: no reply within %2.</source>
        <translation>%1 antwortet nicht mehr: keine Antwort innerhalb von %2.</translation>
    </message>
    <message>
        <source>%1 stopped taking data: nothing went through within %2.</source>
        <translation>%1 nimmt keine Daten mehr an: innerhalb von %2 ging nichts durch.</translation>
    </message>
    <message>
        <source>Cannot send from the address %1 (ListenAddress): %2</source>
        <translation>Senden von der Adresse %1 (ListenAddress) nicht möglich: %2</translation>
    </message>
    <message>
        <source>The note cannot be sent to %1 encrypted: this computer has no usable key.</source>
        <translation>Die Notiz kann nicht verschlüsselt an %1 gesendet werden: Dieser Computer hat keinen brauchbaren Schlüssel.</translation>
    </message>
    <message>
        <source>not an IP address</source>
        <translation>keine IP-Adresse</translation>
    </message>
    <message>
        <source>%1 sent more than its answer before encryption began.</source>
        <translation>%1 hat vor Beginn der Verschlüsselung mehr als seine Antwort gesendet.</translation>
    </message>
    <message>
        <source>No encrypted connection to %1: %2</source>
        <translation>Keine verschlüsselte Verbindung zu %1: %2</translation>
    </message>
</context>
</TS>
